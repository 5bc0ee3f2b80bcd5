// Drives the page as a person would, opened straight from disk in headless
// Chromium: for the page's test and its benchmark alike.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const pageUrl = pathToFileURL(path.join(root, 'build/web/index.html')).href;
export const sim = process.env.TARNWICK_SIM || path.join(root, 'build/native/sim/tarnwick-sim');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
export const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnwick-page-'));

let browser;
let thePage;
const seen = [];

export function page() {
  return thePage;
}

// Every address the page asked for.
export function requests() {
  return seen;
}

export async function launch(viewport = { width: 1280, height: 1000 }) {
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu'],
  });
  thePage = await browser.newPage();
  thePage.on('request', (request) => seen.push(request.url()));
  // Copy's text, as the clipboard receives it.
  await thePage.evaluateOnNewDocument(() => {
    window.copiedText = null;
    Object.defineProperty(navigator, 'clipboard', {
      value: { writeText: async (text) => { window.copiedText = text; } },
    });
  });
  await thePage.setViewport(viewport);
  await thePage.goto(pageUrl);
}

export async function close() {
  await browser?.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}

// What the command line writes for the file and choices, and its status and line.
// The file is named as the page names it, by its name alone.
export function commandLine(file, ...options) {
  try {
    const text = execFileSync(sim, ['lottie', path.basename(file), ...options],
      { cwd: path.dirname(file), stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 1 << 30 });
    return { status: 0, text };
  } catch (error) {
    const line = error.stderr.toString().split('\n')[0].replace(/^tarnwick-sim: /, '');
    return { status: error.status, text: Buffer.alloc(0), line };
  }
}

export async function message() {
  return thePage.$eval('#message', (element) => element.textContent);
}

async function answers() {
  return thePage.$eval('#message', (element) => Number(element.dataset.answers || 0));
}

// Waits for the page to show its next answer after `count` answers.
async function answerAfter(count) {
  await thePage.waitForFunction(
    (shown) => Number(document.getElementById('message').dataset.answers || 0) > shown,
    { timeout: 120000 }, count);
}

// Opens a file through the page's file input and waits for its answer.
export async function open(file) {
  const shown = await answers();
  const input = await thePage.$('#lottie-file');
  await input.uploadFile(file);
  await answerAfter(shown);
  return message();
}

// Changes a control and waits for the conversion it starts.
export async function change(act) {
  const shown = await answers();
  await act();
  await answerAfter(shown);
}

// The whole text as the download link gives it.
export async function downloaded() {
  const bytes = await thePage.$eval('#download', async (link) => {
    const buffer = await (await fetch(link.href)).arrayBuffer();
    return Array.from(new Uint8Array(buffer));
  });
  return Buffer.from(bytes);
}

// A Lottie file of one layer holding `masks` round masks of `vertices`
// points keyed on `keys` frames, three decimals as the exporter writes
// them: masks x keys x vertices point lines.
export function writeRoundMasks(file, masks, keys, vertices, size = [1920, 1080]) {
  const list = [];
  for (let m = 0; m < masks; m += 1) {
    const keyList = [];
    for (let k = 0; k < keys; k += 1) {
      const v = [];
      const t = [];
      for (let n = 0; n < vertices; n += 1) {
        const angle = (2 * Math.PI * n) / vertices;
        const radius = 300 + 40 * Math.sin(7 * angle + 0.1 * k + m);
        v.push([+(960 + radius * Math.cos(angle)).toFixed(3),
          +(540 + radius * Math.sin(angle)).toFixed(3)]);
        t.push([+(Math.cos(angle)).toFixed(3), +(Math.sin(angle)).toFixed(3)]);
      }
      keyList.push({ t: k, s: [{ c: true, v, i: t.map(([x, y]) => [-x, -y]), o: t }] });
    }
    list.push({ mode: 'a', nm: `Mask ${m + 1}`, pt: { a: 1, k: keyList } });
  }
  fs.writeFileSync(file, JSON.stringify({
    fr: 25, ip: 0, op: keys, w: size[0], h: size[1],
    layers: [{ ind: 1, nm: 'Roto', ks: {}, masksProperties: list }],
  }));
}
