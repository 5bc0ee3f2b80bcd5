// The frame view: any frame of the composition, the animation as lottie-web
// draws it with each tool's outline over it as Fusion will move it (solid)
// and where the host draws it (dashed), and the frames where the two part
// marked under the slider. The outlines come from the converter; this only
// draws what it hands over.
/* global lottie */
'use strict';

// Files larger than this are not given to the player: it would build a
// picture of every point of every mask in the page itself.
const ANIMATION_AT_MOST = 30 * 1024 * 1024;
// A transparent pixel for every image the file names: the page fetches
// nothing, and the player draws no picture it cannot have.
const NO_IMAGE = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=';
const SVG = 'http://www.w3.org/2000/svg';

// The file as the player may have it: images made transparent pixels and
// text layers and fonts left out, so nothing is asked of any host.
function forPlayer(data) {
  const withoutText = (layers) => (layers || []).filter((layer) => layer.ty !== 5);
  data.layers = withoutText(data.layers);
  for (const asset of data.assets || []) {
    if (asset.layers) asset.layers = withoutText(asset.layers);
    if (asset.p !== undefined) Object.assign(asset, { u: '', p: NO_IMAGE, e: 1 });
  }
  delete data.fonts;
  delete data.chars;
  return data;
}

class FrameView {
  constructor(elements, requestFrame) {
    this.el = elements;
    this.requestFrame = requestFrame;
    this.animation = null;
    this.animationFile = null;
    this.composition = null;
    this.el.slider.addEventListener('input', () => this.show());
  }

  // A new conversion: the composition's frames, the drift marks, and the
  // animation when the file or composition changed.
  async converted(report, file, fileKey) {
    const comp = report.composition;
    this.composition = comp;
    const first = Math.ceil(comp.first_frame);
    const last = Math.max(first, Math.floor(comp.last_frame));
    const slider = this.el.slider;
    const at = Math.min(Math.max(Number(slider.value), first), last);
    Object.assign(slider, { min: first, max: last, disabled: false });
    slider.value = String(at);
    this.el.view.style.aspectRatio = `${comp.width} / ${comp.height}`;
    this.el.outlines.setAttribute('viewBox', `0 0 ${comp.width} ${comp.height}`);
    this.markDrift(report.tools, first, last);
    await this.loadAnimation(comp.id === '' ? file : null, `${fileKey}:${comp.id}`);
    this.show();
  }

  markDrift(tools, first, last) {
    const span = Math.max(last - first, 1);
    const marks = [];
    for (const tool of tools) {
      for (const [from, to] of (tool.drift && tool.drift.frames) || []) {
        const mark = document.createElement('span');
        mark.style.left = `${((from - first) / span) * 100}%`;
        mark.style.width = `${Math.max(((to - from) / span) * 100, 0.5)}%`;
        mark.title = `${tool.tool}: frames ${from} to ${to}`;
        marks.push(mark);
      }
    }
    this.el.marks.replaceChildren(...marks);
    this.el.marks.dataset.ranges = String(marks.length);
  }

  // The main composition's animation, drawn by lottie-web; a precomposition
  // (which the player does not show alone) or a very large file, none.
  async loadAnimation(file, fileKey) {
    if (this.animationFile === fileKey && this.animation) return;
    this.clearAnimation();
    this.animationFile = fileKey;
    if (!file || file.size > ANIMATION_AT_MOST || typeof lottie === 'undefined') return;
    try {
      const data = forPlayer(JSON.parse(await file.text()));
      if (this.animationFile !== fileKey) return;
      this.animation = lottie.loadAnimation({
        container: this.el.animation, renderer: 'svg', loop: false, autoplay: false,
        animationData: data, rendererSettings: { preserveAspectRatio: 'xMidYMid meet' },
      });
    } catch (error) {
      this.clearAnimation();  // the player cannot draw it: the outlines alone
    }
  }

  clearAnimation() {
    this.animation?.destroy();
    this.animation = null;
    this.el.animation.replaceChildren();
    delete this.el.animation.dataset.frame;
  }

  clear() {
    this.clearAnimation();
    this.animationFile = null;
    this.el.slider.disabled = true;
    this.el.outlines.replaceChildren();
    this.el.marks.replaceChildren();
  }

  // The slider's frame: the animation at it, and the outlines asked for.
  show() {
    if (!this.composition) return;
    const frame = Number(this.el.slider.value);
    this.el.number.textContent = String(frame);
    if (this.animation) {
      this.animation.goToAndStop(frame - (this.animation.firstFrame || 0), true);
      this.el.animation.dataset.frame = String(frame);
    }
    this.requestFrame(frame);
  }

  // The outlines of a frame, as the converter gives them.
  drawOutlines(frame, pathsJson) {
    if (frame !== Number(this.el.slider.value)) return;
    const scale = Math.max(this.composition.width, this.composition.height) / 1920;
    const paths = JSON.parse(pathsJson || '[]').filter((outline) => outline.d).map((outline) => {
      const path = document.createElementNS(SVG, 'path');
      path.setAttribute('d', outline.d);
      path.setAttribute('class', outline.kind);
      path.setAttribute('data-tool', outline.tool);
      path.setAttribute('data-kind', outline.kind);
      path.setAttribute('data-frame', String(frame));
      path.setAttribute('stroke-width', String(2 * scale));
      if (outline.kind === 'host') path.setAttribute('stroke-dasharray', `${8 * scale} ${6 * scale}`);
      return path;
    });
    this.el.outlines.replaceChildren(...paths);
    this.el.outlines.dataset.frame = String(frame);
  }
}

window.FrameView = FrameView;
