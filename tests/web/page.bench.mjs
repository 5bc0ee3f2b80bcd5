// The page's figures, with the page test's driver, beside the command line's
// on the same files: a file opened until its text and preview are shown, a
// change of choice on an open file, on generated exports of 200,000 and
// 1,000,000 point lines. Figures, not limits: tools/dev bench prints them.
//   node page.bench.mjs
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { root, scratch, launch, page, open, change, close, writeRoundMasks } from './driver.mjs';

const RUNS = 3;
const sim = process.env.TARNWICK_SIM_RELEASE || path.join(root, 'build/release/sim/tarnwick-sim');

function seconds(start) {
  return Number(process.hrtime.bigint() - start) / 1e9;
}

async function best(runs, act) {
  let least = Infinity;
  for (let n = 0; n < runs; n += 1) {
    const start = process.hrtime.bigint();
    await act();
    least = Math.min(least, seconds(start));
  }
  return least;
}

function commandLine(file, ...options) {
  return best(RUNS, async () => {
    execFileSync(sim, ['lottie', file, ...options],
      { stdio: ['ignore', 'ignore', 'ignore'], maxBuffer: 1 << 30 });
  });
}

// The converter's memory in the page's worker: its WebAssembly memory (which
// only grows, so it is the peak; what the converter reserved, touched or
// not) and the last answer's text and picture, copied out of it to be
// handed to the page.
async function workerMemory() {
  const [worker] = page().workers();
  return worker.evaluate(async () => {
    const converter = await converterReady; // eslint-disable-line no-undef
    let copies = 0;
    for (const part of [0, 3]) copies += converter._tarnwick_part_size(part);
    return converter.HEAPU8.length + copies;
  });
}

// Waits until the preview's picture is decoded, as a person sees it.
async function shown() {
  await page().waitForFunction(() => {
    const image = document.getElementById('preview');
    return image.complete && image.naturalWidth > 0;
  }, { timeout: 120000 });
}

async function measure(name, masks, keys, vertices) {
  const file = path.join(scratch, `${name}.json`);
  writeRoundMasks(file, masks, keys, vertices);
  const lines = masks * keys * vertices;
  const opened = await best(RUNS, async () => { await open(file); await shown(); });
  let tool = 'polygon';
  const changed = await best(RUNS, async () => {
    tool = tool === 'polygon' ? 'bspline' : 'polygon';
    await change(() => page().select('#tool', tool));
    await shown();
  });
  const memory = await workerMemory();
  const cli = await commandLine(file);
  const cliPreview = await commandLine(file, '--preview', path.join(scratch, 'p.svg'));
  const textBytes = execFileSync(sim, ['lottie', file], { maxBuffer: 1 << 30, stdio: ['ignore', 'pipe', 'ignore'] }).length;
  const bound = 2 * (fs.statSync(file).size + textBytes);
  fs.rmSync(file);
  console.log(`${String(lines).padStart(8)} lines  page ${opened.toFixed(2)} s, a change ` +
    `${changed.toFixed(2)} s; tarnwick-sim lottie ${cli.toFixed(3)} s, with --preview ` +
    `${cliPreview.toFixed(3)} s (best of ${RUNS})`);
  console.log(`${' '.repeat(15)}the worker's memory ${(memory / 1e6).toFixed(1)} MB, ` +
    `2 x (file + text) = ${(bound / 1e6).toFixed(1)} MB`);
}

await launch();
try {
  console.log('the page in headless Chromium, from choosing the file to its text and preview:');
  await measure('two-hundred-thousand', 2, 100, 1000);
  await measure('one-million', 10, 100, 1000);
} finally {
  await close();
}
