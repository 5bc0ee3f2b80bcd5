// The page: reads the chosen or dropped file, has the worker convert it,
// and shows the text, the download, the preview and what is not carried.
// The worker keeps the file read, so a new choice converts it again without
// reading it again; a request still running when a new one comes is stopped
// (its worker ended and a new one started), as is a converter that stopped.
/* global TARNWICK_WORKER_SOURCE, FrameView */
'use strict';

// A text longer than this is shown by its start; Copy and Download carry all.
const SHOWN_AT_MOST = 100000;
// Work that takes longer than this shows its progress.
const PROGRESS_AFTER_MS = 500;
const PHASES = ['Reading', 'Converting', 'Drawing'];

const page = {
  file: document.getElementById('lottie-file'),
  composition: document.getElementById('composition'),
  keys: document.getElementById('keys'),
  tolerance: document.getElementById('tolerance'),
  tool: document.getElementById('tool'),
  names: document.getElementById('names'),
  masks: document.getElementById('masks'),
  message: document.getElementById('message'),
  progress: document.getElementById('progress'),
  progressLine: document.getElementById('progress-line'),
  text: document.getElementById('settings-text'),
  copy: document.getElementById('copy'),
  download: document.getElementById('download'),
  preview: document.getElementById('preview'),
  notCarried: document.getElementById('not-carried'),
  legend: document.getElementById('legend'),
  notCarriedTitle: document.getElementById('not-carried-title'),
};

const workerUrl = URL.createObjectURL(
  new Blob([TARNWICK_WORKER_SOURCE], { type: 'text/javascript' }));
let worker = null;        // the converter's worker, started when first needed
let workerFile = 0;       // the file it holds open (fileNumber), 0 for none
let running = 0;          // the request it is working on, 0 when idle
let progressTimer = null;

let current = { name: '', file: null };   // the file being converted

// Frames are asked of the worker that holds the conversion.
const frames = new FrameView({
  slider: document.getElementById('frame'),
  number: document.getElementById('frame-number'),
  marks: document.getElementById('drift-marks'),
  view: document.getElementById('frame-view'),
  animation: document.getElementById('animation'),
  outlines: document.getElementById('frame-outlines'),
}, (frame) => worker?.postMessage({ frame }));
let converted = null;                     // the whole text, as bytes
let latest = 0;                           // the newest request: older answers are dropped
let urls = [];                            // blob URLs of what is shown
let masksShown = null;                    // the file and composition the mask list is of
let fileNumber = 0;                       // counts the files opened
const pending = new Map();                // request id -> the file and composition it converts

// Counts the answers shown, for scripts that drive the page.
function countAnswer() {
  page.message.dataset.answers = String(Number(page.message.dataset.answers || 0) + 1);
}

function say(line, problem) {
  page.message.textContent = line;
  page.message.classList.toggle('problem', problem);
}

// Nothing stale is shown as if new: the text, the download, the preview and
// the list go before each answer is shown.
function clearResult() {
  converted = null;
  page.text.value = '';
  page.copy.disabled = true;
  page.download.removeAttribute('href');
  page.download.removeAttribute('download');
  page.download.setAttribute('aria-disabled', 'true');
  page.preview.removeAttribute('src');
  page.notCarried.replaceChildren();
  page.legend.replaceChildren();
  page.notCarriedTitle.hidden = true;
  urls.forEach((url) => URL.revokeObjectURL(url));
  urls = [];
}

function listItems(lines) {
  return lines.map((line) => {
    const item = document.createElement('li');
    item.textContent = line;
    return item;
  });
}

function blobUrl(parts, type) {
  const url = URL.createObjectURL(new Blob(parts, { type }));
  urls.push(url);
  return url;
}

function settingName(fileName) {
  return fileName.replace(/\.json$/i, '') + '.setting';
}

function fillCompositions(choicesJson) {
  if (!choicesJson) return;
  const wanted = page.composition.value;
  const options = JSON.parse(choicesJson).map((choice) => {
    const option = document.createElement('option');
    option.value = choice.id;
    const name = choice.name ? ` "${choice.name}"` : '';
    const what = choice.id === '' ? 'Main composition' : `Precomposition ${choice.id}`;
    option.textContent = `${what}${name} (${choice.masks} ${choice.masks === 1 ? 'mask' : 'masks'})`;
    return option;
  });
  page.composition.replaceChildren(...options);
  page.composition.value = options.some((option) => option.value === wanted) ? wanted : '';
  page.composition.disabled = false;
}

// The composition's masks, one checkbox each, all ticked for a new file or
// composition; kept as ticked while only other choices change.
function fillMasks(masksJson, shownFor) {
  if (masksShown === shownFor) return;
  masksShown = masksJson ? shownFor : null;
  if (!masksJson) {
    page.masks.replaceChildren();
    return;
  }
  page.masks.replaceChildren(...JSON.parse(masksJson).map((mask) => {
    const label = document.createElement('label');
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.checked = true;
    box.value = `${mask.number}`;
    box.addEventListener('change', convert);
    const name = mask.mask_name || `Mask ${mask.mask}`;
    label.append(box, ` ${mask.path.join(' \u203a ')} — ${name} (${mask.mode})`);
    return label;
  }));
}

// "*" for every mask; otherwise the ticked ones' numbers, "0,3,...".
function ticks() {
  const boxes = Array.from(page.masks.querySelectorAll('input'));
  if (masksShown !== listKey() || boxes.every((box) => box.checked)) return '*';
  return boxes.filter((box) => box.checked).map((box) => box.value).join(',');
}

function listKey() {
  return `${fileNumber}:${page.composition.value}`;
}

function show(answer) {
  clearResult();
  countAnswer();
  fillCompositions(answer.choices);
  fillMasks(answer.masks, answer.listKey);
  if (answer.status !== 0) {
    frames.clear();
    say(answer.message, true);
    return;
  }
  converted = answer.text;
  const text = new TextDecoder().decode(converted.length > SHOWN_AT_MOST
    ? converted.subarray(0, SHOWN_AT_MOST) : converted);
  page.text.value = converted.length > SHOWN_AT_MOST
    ? `${text}\n... the whole text (${converted.length} bytes) is in Copy and Download.`
    : text;
  page.copy.disabled = false;
  page.download.href = blobUrl([converted], 'application/octet-stream');
  page.download.download = settingName(current.name);
  page.download.setAttribute('aria-disabled', 'false');
  page.preview.src = blobUrl([answer.preview], 'image/svg+xml');
  page.legend.replaceChildren(...listItems(JSON.parse(answer.legend || '[]')));
  const notCarried = JSON.parse(answer.report).not_carried;
  page.notCarriedTitle.hidden = notCarried.length === 0;
  page.notCarried.replaceChildren(...listItems(notCarried));
  say(answer.message, false);
  frames.converted(JSON.parse(answer.report), current.file, `${fileNumber}`);
}

function options(chosen) {
  return {
    composition: page.composition.value,
    keys: page.keys.value,
    tolerance: Number(page.tolerance.value) > 0 ? Number(page.tolerance.value) : 0.5,
    tool: page.tool.value,
    ticks: chosen,
    names: page.names.checked,
  };
}

function startWorker() {
  worker = new Worker(workerUrl);
  workerFile = 0;
  running = 0;
  worker.onmessage = (event) => answered(event.data);
  worker.onerror = (event) => {
    event.preventDefault();
    stopped(running, `The converter stopped: ${event.message}`);
  };
}

// Ends the worker and what it was doing; the next request starts another.
function stopWorker() {
  worker?.terminate();
  worker = null;
  workerFile = 0;
  running = 0;
}

function showProgress(phase, done) {
  page.progressLine.textContent = `${PHASES[phase] || 'Working'} ${current.name} ...`;
  page.progress.value = phase + Math.min(Math.max(done, 0), 1);
}

function hideProgress() {
  clearTimeout(progressTimer);
  progressTimer = null;
  page.progress.parentElement.hidden = true;
}

async function convert() {
  if (!current.file) return;
  latest += 1;
  const id = latest;
  const chosen = ticks();
  if (chosen === '') {
    clearResult();
    countAnswer();
    say('Tick a mask to convert.', true);
    return;
  }
  say(`Converting ${current.name} ...`, false);
  pending.set(id, { listKey: listKey(), opened: false });
  if (running !== 0) stopWorker();  // a newer choice stops the one running
  if (!worker) startWorker();
  const message = { id, options: options(chosen) };
  if (workerFile !== fileNumber) {
    const bytes = await current.file.arrayBuffer();
    if (id !== latest) return;  // a newer request came while the file was read
    message.file = { name: current.name, bytes };
    workerFile = fileNumber;
    pending.get(id).opened = true;
  }
  running = id;
  hideProgress();
  showProgress(message.file ? 0 : 1, 0);
  progressTimer = setTimeout(() => { page.progress.parentElement.hidden = false; },
    PROGRESS_AFTER_MS);
  worker.postMessage(message, message.file ? [message.file.bytes] : []);
}

function stopped(id, line) {
  stopWorker();
  frames.clear();
  hideProgress();
  pending.delete(id);
  if (id !== latest) return;
  clearResult();
  countAnswer();
  say(line, true);
}

function answered(data) {
  if (data.frame !== undefined) {
    frames.drawOutlines(data.frame, data.paths);
    return;
  }
  if (data.progress) {
    if (data.id === latest) showProgress(data.progress.phase, data.progress.done);
    return;
  }
  if (data.stopped) {
    stopped(data.id, `${current.name}: the converter stopped (${data.message}); it is started ` +
      'anew for the next file or choice.');
    return;
  }
  if (data.id === running) running = 0;
  const request = pending.get(data.id);
  pending.delete(data.id);
  // A file that could not be read is read again for the next choice, so its
  // own line is what that choice says too.
  if (request?.opened && data.status !== 0 && !data.choices) workerFile = 0;
  if (data.id !== latest) return;
  hideProgress();
  show({ ...data, listKey: request?.listKey });
}

async function open(file) {
  if (!file) return;
  clearResult();
  current = { name: file.name, file };
  fileNumber += 1;
  page.composition.replaceChildren(new Option('Main composition', ''));
  convert();
}

page.file.addEventListener('change', async () => {
  await open(page.file.files[0]);
  // The same file chosen again (exported anew) is read again.
  page.file.value = '';
});
page.composition.addEventListener('change', convert);
page.keys.addEventListener('change', convert);
page.tolerance.addEventListener('change', convert);
page.tool.addEventListener('change', convert);
page.names.addEventListener('change', convert);

page.copy.addEventListener('click', async () => {
  if (!converted) return;
  const text = new TextDecoder().decode(converted);
  try {
    await navigator.clipboard.writeText(text);
    say(`${page.message.textContent.replace(/ Copied\.$/, '')} Copied.`, false);
  } catch (error) {
    say(`The clipboard refused the text (${error.message}); use Download instead.`, true);
  }
});

// The whole page takes a dropped file.
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  open(event.dataTransfer.files[0]);
});
