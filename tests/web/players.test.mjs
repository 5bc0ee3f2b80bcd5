// Where the converter says the host draws each mask, against where lottie-web
// itself draws it, on every frame: the player walks its own elements (a
// precomposition layer's inside its own), each mask's first point carried
// through the layer's matrix and its parents', then each precomposition
// layer's on the way out; the converter's is the first point of its host
// outline in --preview. Frames where lottie-web draws nothing of the layer
// (out of its window, or hidden for an opacity of 0) are compared by whether
// it is shown only.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { root, sim, scratch } from './driver.mjs';

const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const player = path.join(root, 'web/node_modules/lottie-web/build/player/lottie_light.js');
let browser;

before(async () => {
  browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: ['--no-sandbox', '--disable-gpu'] });
});

after(async () => {
  await browser.close();
});

// lottie-web's first point of every mask, in the order the converter makes
// tools, on each frame: [tool][frame] = { shown, point or null }.
async function playerPoints(data, first, last) {
  const page = await browser.newPage();
  await page.setContent('<div id="player" style="width:400px;height:300px"></div>');
  await page.addScriptTag({ path: player });
  const points = await page.evaluate((animationData, first, last) => {
    /* global lottie */
    const animation = lottie.loadAnimation({
      container: document.getElementById('player'), renderer: 'svg', autoplay: false, loop: false, animationData,
    });
    const matrices = (element) => [element.finalTransform.mProp.v,
      ...(element.hierarchy || []).map((parent) => parent.finalTransform.mProp.v)];
    const result = [];
    for (let frame = first; frame <= last; frame += 1) {
      animation.goToAndStop(frame - (animationData.ip || 0), true);
      let tool = 0;
      const walk = (elements, layers, outer, shownAbove, drawnAbove) => {
        layers.forEach((layer, i) => {
          const element = elements[i];
          const shown = shownAbove && Boolean(element && element.isInRange);
          const drawn = drawnAbove && shown && !element.isTransparent && !element.hidden;
          for (let m = 0; m < (layer.masksProperties || []).length; m += 1) {
            const view = element && element.maskManager && element.maskManager.viewData[m];
            const move = view && view.elem && /M\s*(-?[\d.e+-]+)[ ,]+(-?[\d.e+-]+)/.exec(view.elem.getAttribute('d'));
            let point = null;
            if (drawn && move) {
              point = [Number(move[1]), Number(move[2]), 0];
              for (const matrix of [...matrices(element), ...outer]) point = matrix.applyToPointArray(...point);
            }
            (result[tool] = result[tool] || [])[frame] = { shown, point };
            tool += 1;
          }
          if (layer.ty === 0 && element && element.elements) {
            walk(element.elements, element.layers, [...matrices(element), ...outer], shown, drawn);
          }
        });
      };
      walk(animation.renderer.elements, animation.renderer.layers, [], true, true);
    }
    return result;
  }, data, first, last);
  await page.close();
  return points;
}

// The converter's report, and the first point of each tool's host outline
// on the frame.
function converted(file) {
  const report = path.join(scratch, 'players.report.json');
  execFileSync(sim, ['lottie', file, '--out', path.join(scratch, 'players.setting'), '--report', report],
    { stdio: 'ignore' });
  return JSON.parse(fs.readFileSync(report, 'utf8'));
}

function hostPoints(file, frame) {
  const svg = path.join(scratch, 'players.svg');
  execFileSync(sim, ['lottie', file, '--out', path.join(scratch, 'players.setting'), '--preview', svg,
    '--frame', String(frame)], { stdio: 'ignore' });
  const points = [];
  for (const match of fs.readFileSync(svg, 'utf8').matchAll(/data-kind="host"[^>]* d="M ([-\d.]+) ([-\d.]+)/g)) {
    points.push([Number(match[1]), Number(match[2])]);
  }
  return points;
}

const shownOn = (ranges, frame) => ranges.some(([first, last]) => first <= frame && frame <= last);

for (const name of ['tests/lottie/nested.json', 'tests/lottie/lottie-web/starfish.json']) {
  test(`${name}: every mask where lottie-web draws it, on every frame`, async () => {
    const file = path.join(root, name);
    const report = converted(file);
    const first = Math.ceil(report.composition.first_frame);
    const last = Math.floor(report.composition.last_frame);
    const theirs = await playerPoints(JSON.parse(fs.readFileSync(file, 'utf8')), first, last);
    assert.equal(theirs.length, report.tools.length, 'one tool per mask the player draws');
    let compared = 0;
    for (let frame = first; frame <= last; frame += 1) {
      const ours = hostPoints(file, frame);
      report.tools.forEach((tool, t) => {
        const player = theirs[t][frame];
        assert.equal(shownOn(tool.shown, frame), player.shown, `${tool.tool} shown on frame ${frame}`);
        if (!player.point) return;
        const apart = Math.hypot(ours[t][0] - player.point[0], ours[t][1] - player.point[1]);
        // The preview writes thousandths of a pixel.
        assert.ok(apart < 0.01, `${tool.tool} on frame ${frame}: ${ours[t]} against ${player.point}`);
        compared += 1;
      });
    }
    assert.ok(compared > 0);
  });
}
