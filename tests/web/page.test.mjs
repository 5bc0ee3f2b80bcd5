// The page as a person uses it, opened straight from disk in headless
// Chromium: every file it converts gives the bytes tarnwick-sim lottie
// writes, and it asks no other host for anything.
//   node --test page.test.mjs   (tools/dev test runs it after tools/dev web)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  root, scratch, sim, launch, page, requests, commandLine, message, open, change, downloaded,
  writeRoundMasks, close,
} from './driver.mjs';

before(() => launch());
after(close);

test('examples convert to the bytes the command line writes', async () => {
  for (const file of ['examples/lottie/moving-window.json', 'tests/lottie/lottie-web/dalek.json',
    'tests/lottie/equivalent.json']) {
    const expected = commandLine(path.join(root, file));
    const line = await open(path.join(root, file));
    assert.match(line, /masks? from the main composition/, file);
    assert.ok((await downloaded()).equals(expected.text), `${file}: the download differs`);
    assert.equal(await page().$eval('#download', (link) => link.download),
      path.basename(file, '.json') + '.setting');
    assert.ok(await page().$eval('#preview', (image) => image.src.startsWith('blob:')));
  }
});

test('Copy puts the whole text on the clipboard', async () => {
  const file = path.join(root, 'examples/lottie/moving-window.json');
  await open(file);
  await page().click('#copy');
  await page().waitForFunction(() => window.copiedText !== null);
  const copied = await page().evaluate(() => window.copiedText);
  assert.equal(copied, commandLine(file).text.toString('latin1'));
});

test('the main composition converts the masks of its precompositions; one is chosen from the list', async () => {
  const file = path.join(root, 'tests/lottie/lottie-web/starfish.json');
  const line = await open(file);
  assert.match(line, /1 mask from the main composition/);
  assert.ok((await downloaded()).equals(commandLine(file).text));
  const labels = await page().$$eval('#masks label', (all) => all.map((label) => label.textContent));
  assert.equal(labels.length, 1);
  assert.match(labels[0], / \u203a .* \u2014 /, 'the mask under the path of layers showing it');
  const options = await page().$$eval('#composition option', (all) => all.map((o) => o.value));
  assert.deepEqual(options, ['', 'comp_1']);
  await change(() => page().select('#composition', 'comp_1'));
  assert.match(await message(), /1 mask from precomposition comp_1/);
  assert.ok((await downloaded()).equals(commandLine(file, '--comp', 'comp_1').text));
});

test('the keys are chosen, the fit first, and its tolerance, as --keys and --tolerance',
  async () => {
    const file = path.join(root, 'examples/lottie/moving-window.json');
    await open(file);
    const keys = await page().$$eval('#keys option', (all) => all.map((o) => o.value));
    assert.deepEqual(keys, ['fit', 'host', 'every']);
    assert.match(await message(), /keys for 2 masks: 4 of the host's, \d+ added to stay within 0\.5 px/);
    for (const policy of ['host', 'every']) {
      await change(() => page().select('#keys', policy));
      assert.ok((await downloaded()).equals(commandLine(file, '--keys', policy).text), policy);
      assert.match(await message(), new RegExp(`\\(--keys ${policy}\\)$`), policy);
    }
    await change(() => page().select('#keys', 'fit'));
    await change(() => page().$eval('#tolerance', (input) => {
      input.value = '3';
      input.dispatchEvent(new Event('change'));
    }));
    assert.ok((await downloaded()).equals(commandLine(file, '--tolerance', '3').text));
    const legend = await page().$$eval('#legend li', (all) => all.map((li) => li.textContent));
    assert.ok(legend.some((line) => /^Polygon0: \d+ keys, 3 of the host's/.test(line)), legend);
    await change(() => page().$eval('#tolerance', (input) => {
      input.value = '0.5';
      input.dispatchEvent(new Event('change'));
    }));
  });

test('the tool is chosen, Polygon first, as --tool', async () => {
  const file = path.join(root, 'tests/lottie/equivalent.json');
  await open(file);
  const tools = await page().$$eval('#tool option', (all) => all.map((o) => o.value));
  assert.deepEqual(tools, ['polygon', 'bspline']);
  assert.ok((await downloaded()).equals(commandLine(file, '--tool', 'polygon').text));
  await change(() => page().select('#tool', 'bspline'));
  const bspline = await downloaded();
  assert.ok(bspline.equals(commandLine(file, '--tool', 'bspline').text));
  assert.match(bspline.toString('latin1'), /BSpline0 = BSplineMask/);
  await change(() => page().select('#tool', 'polygon'));
});

test('masks are ticked and tools named, as --mask and --names', async () => {
  const file = path.join(root, 'examples/lottie/moving-window.json');
  await open(file);
  const boxes = await page().$$eval('#masks input', (all) => all.map((box) => [box.value, box.checked]));
  assert.deepEqual(boxes, [['0', true], ['1', true]]);
  const labels = await page().$$eval('#masks label', (all) => all.map((label) => label.textContent));
  assert.match(labels[1], /Plate .* Hole \(Subtract\)/);
  await change(() => page().click('#masks input[value="0"]'));
  assert.ok((await downloaded()).equals(commandLine(file, '--mask', '#1').text));
  await change(() => page().click('#names'));
  const named = await downloaded();
  assert.ok(named.equals(commandLine(file, '--mask', '#1', '--names').text));
  assert.match(named.toString('latin1'), /\t\tPlate_Hole = PolylineMask \{/);
  await change(() => page().click('#masks input[value="1"]'));
  assert.equal(await message(), 'Tick a mask to convert.');
  await change(() => page().click('#masks input[value="0"]'));
  await change(() => page().click('#masks input[value="1"]'));
  await change(() => page().click('#names'));
  assert.ok((await downloaded()).equals(commandLine(file).text));
});

test('a broken file gets the command line\'s one line and clears what was shown', async () => {
  await open(path.join(root, 'examples/lottie/moving-window.json'));
  const broken = path.join(scratch, 'broken.json');
  fs.writeFileSync(broken, '{ "fr": 25,\n');
  const line = await open(broken);
  assert.equal(line, commandLine(broken).line);
  assert.equal(await page().$eval('#settings-text', (area) => area.value), '');
  assert.equal(await page().$eval('#download', (link) => link.hasAttribute('href')), false);
  assert.equal(await page().$eval('#preview', (image) => image.hasAttribute('src')), false);
  assert.equal(await page().$eval('#copy', (button) => button.disabled), true);
});

test('a file of 200,000 point lines gives the command line\'s text', async () => {
  const file = path.join(scratch, 'two-hundred-thousand.json');
  writeRoundMasks(file, 2, 100, 1000);
  const line = await open(file);
  assert.match(line, /2 masks from the main composition/);
  const text = await page().$eval('#settings-text', (area) => area.value);
  assert.match(text, /the whole text \(\d+ bytes\) is in Copy and Download\.$/);
  assert.ok((await downloaded()).equals(commandLine(file).text));
});

test('a change made twice gives what a fresh conversion gives, without reading again', async () => {
  const file = path.join(scratch, 'two-hundred-thousand.json');
  await open(file);
  const fresh = await downloaded();
  await change(() => page().select('#tool', 'bspline'));
  assert.ok((await downloaded()).equals(commandLine(file, '--tool', 'bspline').text));
  await change(() => page().select('#tool', 'polygon'));
  await change(() => page().select('#keys', 'every'));
  await change(() => page().select('#keys', 'fit'));
  assert.ok((await downloaded()).equals(fresh));
});

test('progress shows while a conversion takes long', async () => {
  const file = path.join(scratch, 'slow.json');
  writeRoundMasks(file, 10, 10, 100);
  // The converter made to take longer than the page waits before it shows
  // progress (however fast it is on this machine), then made itself again.
  await open(file);
  const [worker] = page().workers();
  await worker.evaluate(async () => {
    const converter = await converterReady;  // eslint-disable-line no-undef
    const convert = converter._tarnwick_convert;
    self.tarnwickConvert = convert;
    converter._tarnwick_convert = (...args) => {
      const until = Date.now() + 1500;
      while (Date.now() < until) { /* the converter at work */ }
      return convert(...args);
    };
  });
  const seen = page().waitForFunction(
    () => !document.getElementById('progress-box').hidden
      && document.getElementById('progress-line').textContent.length > 0,
    { timeout: 60000, polling: 20 });
  const line = await open(file);
  await seen;
  await worker.evaluate(async () => {
    (await converterReady)._tarnwick_convert = self.tarnwickConvert;  // eslint-disable-line no-undef
  });
  assert.match(line, /10 masks from the main composition/);
  assert.equal(await page().$eval('#progress-box', (box) => box.hidden), true);
  fs.rmSync(file);
});

test('a converter that stops is started anew, and the next file converts', async () => {
  const file = path.join(root, 'examples/lottie/moving-window.json');
  await open(file);
  // The converter traps, as one out of memory does.
  const [worker] = page().workers();
  await worker.evaluate(async () => {
    const converter = await converterReady;  // eslint-disable-line no-undef
    converter._tarnwick_convert = () => { throw new WebAssembly.RuntimeError('unreachable'); };
  });
  await change(() => page().select('#keys', 'every'));
  assert.match(await message(), /moving-window\.json: the converter stopped \(unreachable\)/);
  assert.equal(await page().$eval('#download', (link) => link.hasAttribute('href')), false);
  await change(() => page().select('#keys', 'fit'));
  assert.ok((await downloaded()).equals(commandLine(file).text));
  const other = path.join(root, 'tests/lottie/chained-masks.json');
  await open(other);
  assert.ok((await downloaded()).equals(commandLine(other).text));
});

test('the preview fills the page, or the window for a tall composition, with a readable legend',
  async () => {
    const cases = [['small.json', [200, 300], 'width'], ['wide.json', [4000, 500], 'width'],
      ['tall.json', [300, 4000], 'height']];
    for (const [name, size, fills] of cases) {
      const file = path.join(scratch, name);
      writeRoundMasks(file, 1, 2, 8, size);
      await open(file);
      await page().waitForFunction(() => document.getElementById('preview').complete
        && document.getElementById('preview').naturalWidth > 0);
      const box = await page().$eval('#preview', (image) => {
        const shown = image.getBoundingClientRect();
        const column = image.parentElement.getBoundingClientRect();
        const legend = getComputedStyle(document.querySelector('#legend li')).fontSize;
        return { width: shown.width, height: shown.height, column: column.width,
          window: window.innerHeight, legend: parseFloat(legend) };
      });
      if (fills === 'width') {
        assert.ok(box.width > 0.5 * box.column, `${name}: ${JSON.stringify(box)}`);
      } else {
        assert.ok(box.height >= 0.85 * box.window, `${name}: ${JSON.stringify(box)}`);
      }
      assert.ok(box.legend >= 12, `${name}: the legend's text is ${box.legend} px`);
    }
  });

// The paths of one tool's outlines in a picture the command line drew.
function pathsOf(svg, tool) {
  const found = {};
  for (const match of svg.matchAll(/<path data-tool="([^"]*)" data-frame="[^"]*" data-kind="(\w+)"[^>]* d="([^"]*)"/g)) {
    if (match[1] === tool) found[match[2]] = match[3];
  }
  return found;
}

test('the frame view: the slider moves the outlines over the animation at that frame', async () => {
  const file = path.join(root, 'examples/lottie/moving-window.json');
  await open(file);
  const drawn = (frame) => page().waitForFunction(
    (at) => document.getElementById('frame-outlines').dataset.frame === at
      && document.querySelectorAll('#frame-outlines path').length === 4, {}, String(frame));
  await drawn(0);
  assert.deepEqual(await page().$eval('#frame', (slider) => [slider.min, slider.max]), ['0', '48']);
  // Fitted, as by default, nothing drifts; the host's keys alone, it does.
  assert.equal(await page().$eval('#drift-marks', (marks) => marks.children.length), 0);
  await change(() => page().select('#keys', 'host'));
  await drawn(0);
  assert.ok(await page().$eval('#drift-marks', (marks) => marks.children.length) > 0);
  await page().$eval('#frame', (slider) => {
    slider.value = '12';
    slider.dispatchEvent(new Event('input'));
  });
  await drawn(12);
  const svg = path.join(scratch, 'frame.svg');
  execFileSync(sim, ['lottie', file, '--keys', 'host', '--out', path.join(scratch, 'frame.setting'),
    '--preview', svg, '--frame', '12'], { stdio: 'ignore' });
  const expected = pathsOf(fs.readFileSync(svg, 'utf8'), 'Polygon0');
  const shown = await page().$$eval('#frame-outlines path[data-tool="Polygon0"]',
    (paths) => Object.fromEntries(paths.map((p) => [p.dataset.kind, p.getAttribute('d')])));
  assert.deepEqual(shown, expected);
  assert.notEqual(expected.fusion, expected.host, 'frame 12 lies between keys');
  // lottie-web drew the animation itself, at that frame.
  assert.equal(await page().$eval('#animation', (box) => box.dataset.frame), '12');
  assert.ok(await page().$eval('#animation', (box) => box.querySelector('svg') !== null));
  await page().focus('#frame');
  await page().keyboard.press('ArrowRight');
  await drawn(13);
  assert.equal(await page().$eval('#frame-number', (number) => number.textContent), '13');
  await change(() => page().select('#keys', 'fit'));
});

test('the page is usable by keyboard and asks no other host for anything', async () => {
  await open(path.join(root, 'examples/lottie/moving-window.json'));
  for (const id of ['lottie-file', 'composition', 'tool', 'names', 'keys', 'tolerance',
    'settings-text',
    'frame']) {
    const labelled = await page().$eval(`label[for="${id}"]`, (label) => label.textContent.trim());
    assert.ok(labelled.length > 0, `#${id} has a label`);
  }
  await page().screenshot({ path: path.join(root, 'build/page.png'), fullPage: true });
  const elsewhere = requests().filter((url) => !/^(file|blob|data):/.test(url));
  assert.deepEqual(elsewhere, []);
});
