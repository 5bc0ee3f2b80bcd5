// The page's worker: converts in the background, so the page never freezes.
// The converter (WebAssembly inside JavaScript) comes before this code in
// one script, which the page starts from memory: it loads from disk too.
// A request may carry a file to open (its bytes handed over, not copied);
// the file stays read in the converter, so a new choice converts it again
// without reading it again. Progress is posted as the converter goes.
/* global createConverter */
'use strict';

const converterReady = createConverter();
const PART = {
  text: 0, message: 1, report: 2, preview: 3, choices: 4, masks: 5, legend: 6, frame: 7,
};

function part(converter, which) {
  const start = converter._tarnwick_part(which);
  return converter.HEAPU8.slice(start, start + converter._tarnwick_part_size(which));
}

function decode(converter, which) {
  return new TextDecoder().decode(part(converter, which));
}

// The bytes go into the converter's memory with room to spare after them,
// which its reader reads past the end instead of copying the file.
const SPARE = 64;

function open(converter, name, bytes) {
  const input = converter._malloc(bytes.byteLength + SPARE);
  if (input === 0) return 3;
  converter.HEAPU8.set(new Uint8Array(bytes), input);
  converter.HEAPU8.fill(0, input + bytes.byteLength, input + bytes.byteLength + SPARE);
  const status = converter.ccall('tarnwick_open', 'number',
    ['number', 'number', 'number', 'string'],
    [input, bytes.byteLength, bytes.byteLength + SPARE, name]);
  converter._free(input);
  return status;
}

// A frame of the last conversion: each tool's outlines at it.
function frame(converter, id, at) {
  converter._tarnwick_frame(at);
  self.postMessage({ id, frame: at, paths: decode(converter, PART.frame) });
}

self.onmessage = async (event) => {
  const { id, file, options } = event.data;
  const converter = await converterReady;
  if (event.data.frame !== undefined) {
    frame(converter, id, event.data.frame);
    return;
  }
  self.tarnwickRequest = id;
  try {
    let status = file ? open(converter, file.name, file.bytes) : 0;
    if (status === 0) {
      status = converter.ccall('tarnwick_convert', 'number',
        ['string', 'string', 'number', 'string', 'string', 'number'],
        [options.composition, options.keys, options.tolerance, options.tool, options.ticks,
          options.names ? 1 : 0]);
    }
    const text = part(converter, PART.text);
    const preview = part(converter, PART.preview);
    self.postMessage({
      id, status, text, preview,
      message: decode(converter, PART.message),
      report: decode(converter, PART.report),
      choices: decode(converter, PART.choices),
      masks: decode(converter, PART.masks),
      legend: decode(converter, PART.legend),
    }, [text.buffer, preview.buffer]);
  } catch (error) {
    // The converter itself stopped (memory it could not grow, a trap): it
    // cannot be trusted again, and the page starts a new one.
    self.postMessage({ id, stopped: true, message: String(error && error.message || error) });
  }
};
