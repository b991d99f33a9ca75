// screen.mjs -- the graphics screen on the page's canvas: opened and closed with the program's
// screen, its backing store fitted to the canvas's size in device pixels, the frames put on it
// SPDX-License-Identifier: MIT
import { canvas, listening } from './page.mjs';
import { RESIZE, notify, watchFor } from './waits.mjs';

var context = null;
var resizedFlag = true;
var layout = { x: 0, y: 0, w: 0, h: 0 };
export var screenOpen = false;

// The handlers that follow the screen's opening and closing (the pointer's).
var followers = [];
export function onScreenChange(follow) {
  followers.push(follow);
}

if (canvas) {
  var watcher = new ResizeObserver(function () {
    resizedFlag = true;
    notify(RESIZE);
  });
  watcher.observe(canvas);
  listening.signal.addEventListener('abort', function () { watcher.disconnect(); });
}
// A new size of the open screen that the next frame has still to be fitted to counts as queued.
watchFor(RESIZE, function () { return screenOpen && resizedFlag; });

// Where the last frame put the picture in the canvas's backing store, and the store's size.
export function pictureLayout() {
  return { x: layout.x, y: layout.y, w: layout.w, h: layout.h,
           width: canvas ? canvas.width : 0, height: canvas ? canvas.height : 0 };
}

export function openCanvas(title) {
  screenOpen = true;
  resizedFlag = true;
  context = canvas.getContext('2d', { alpha: false });
  canvas.classList.add('open');
  followers.forEach(function (follow) { follow(true); });
  if (Module['glyphScreenShown']) Module['glyphScreenShown'](true);
  if (title) canvas.setAttribute('aria-label', title + ' graphics screen');
}

export function closeCanvas() {
  screenOpen = false;
  followers.forEach(function (follow) { follow(false); });
  if (context) {
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
  }
  canvas.classList.remove('open');
  if (Module['glyphScreenShown']) Module['glyphScreenShown'](false);
}

// Gives the canvas a backing store of exactly the device pixels it covers, its edges snapped to
// device pixels as the browser paints it, so that it shows pixel for pixel, unscaled (at 1.25 or
// 1.5 device pixels a page pixel too, where another size would be resampled and thin lines
// blurred); returns w * 65536 + h.
export function fitCanvas() {
  var ratio = window.devicePixelRatio || 1;
  var box = canvas.getBoundingClientRect();
  var w = Math.round(box.right * ratio) - Math.round(box.left * ratio);
  var h = Math.round(box.bottom * ratio) - Math.round(box.top * ratio);
  w = Math.max(1, Math.min(8192, w));
  h = Math.max(1, Math.min(8192, h));
  if (canvas.width !== w) canvas.width = w;
  if (canvas.height !== h) canvas.height = h;
  resizedFlag = false;
  return w * 65536 + h;
}

export function resized() {
  return resizedFlag;
}

export function noteLayout(x, y, w, h) {
  layout = { x: x, y: y, w: w, h: h };
}

// The rectangle (x, y, rw, rh) of a w x h frame at `pointer` in the module's memory.
export function putPixels(pointer, w, h, x, y, rw, rh) {
  if (!context || canvas.width !== w || canvas.height !== h) return;
  var image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pointer, w * h * 4), w, h);
  context.putImageData(image, 0, 0, x, y, rw, rh);
}
