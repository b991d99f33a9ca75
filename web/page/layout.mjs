// layout.mjs -- lays the screen and the terminal out for the window, and zooms a narrow screen
// SPDX-License-Identifier: MIT
import { COLS, TERM_FONT, term, terminalReady } from './terminal.mjs';

var SCREEN_W = 640;

var $ = function (id) { return document.getElementById(id); };
var body = document.body;
var canvas = $('screen');
var screenBox = $('screen-box');
var zoom = $('zoom');

// The screen gets one device pixel per screen pixel first, then the terminal its room, and what
// is left is shared between them.

var cellRatio = null;  // a terminal cell's width and height per pixel of font size
function measureCell() {
  var probe = document.createElement('span');
  probe.style.cssText = 'position:absolute;visibility:hidden;white-space:pre;line-height:normal;' +
                        'font-size:100px;font-family:' + TERM_FONT;
  probe.textContent = 'WWWWWWWWWWWWWWWWWWWW';
  body.appendChild(probe);
  var box = probe.getBoundingClientRect();
  probe.remove();
  return { w: box.width / 20 / 100, h: box.height / 100 };
}

function clamp(value, low, high) { return Math.max(low, Math.min(high, value)); }

var TERM_FRAME = 12;     // the terminal's padding and border, both sides
var PANE_HEAD = 38;      // a pane's label row and the gap under it
function termWidth(font) { return Math.ceil(COLS * cellRatio.w * font) + TERM_FRAME + 2; }
function termRows(height, font) {
  return Math.floor((height - TERM_FRAME) / Math.ceil(cellRatio.h * font));
}

export var zoomed = false;
var laidOut = '';
export function layOut() {
  if (!cellRatio) cellRatio = measureCell();
  var W = document.documentElement.clientWidth, H = window.innerHeight;
  var ratio = window.devicePixelRatio || 1;
  var least = Math.ceil(SCREEN_W / ratio);  // the screen's width at a device pixel a pixel
  var gap = 12, pad = 12;
  var plan = null;

  // Wide: side by side, the header above and the status and files below.
  body.dataset.layout = 'wide';
  body.style.gridTemplateRows = '';
  var across = W - 2 * pad - gap;
  var free = H - 2 * pad - 2 * gap - 4 - $('masthead').offsetHeight - $('panel').offsetHeight - PANE_HEAD;
  var font = clamp(Math.floor(across * 0.4 / (COLS * cellRatio.w)), 13, 22);
  while (font > 9 && across - termWidth(font) < least) --font;
  var width = Math.min(Math.floor(free * 4 / 3), across - termWidth(font));
  if (width >= least) {
    while (font < 22 && termWidth(font + 1) <= across - width) ++font;
    plan = { layout: 'wide', width: width, font: font };
  }
  if (!plan) {
    // Column: the screen over the terminal, the controls beside them.
    var side = clamp(W - 2 * pad - gap - least, 260, 420);
    var roomW = W - 2 * pad - gap - side;
    // A low window keeps the terminal to a few rows, so that the screen keeps its pixels.
    var fontC = 13;
    var rowsLeast = 5 * Math.ceil(cellRatio.h * fontC) + TERM_FRAME;
    var widthC = Math.min(roomW, Math.floor((H - 2 * pad - gap - 2 * PANE_HEAD - rowsLeast - 6) * 4 / 3));
    // Too low for that: a window wider than a phone keeps this layout with a smaller screen.
    if (widthC >= least || (W >= 700 && widthC >= 320)) {
      plan = { layout: 'column', width: widthC, font: fontC };
    }
  }
  if (!plan) {
    // Narrow: one column, the screen as wide as the window; the terminal's 80 columns fit it
    // at a smaller font.
    plan = { layout: 'narrow', width: W, font: Math.floor((W - 8 - 2) * 100 / (COLS * cellRatio.w)) / 100 };
  }
  plan.font = Math.min(plan.font, Math.floor((plan.layout === 'wide' ? 10000 : plan.width - 8) * 100 /
                                             (COLS * cellRatio.w)) / 100);
  body.dataset.layout = plan.layout;
  var height = Math.round(plan.width * 3 / 4);
  var rows;
  if (plan.layout === 'wide') {
    rows = termRows(height, plan.font);
  } else if (plan.layout === 'column') {
    rows = termRows(H - 2 * pad - gap - 2 * PANE_HEAD - (height + 2) - 4, plan.font);
  } else {
    rows = 14;
  }
  rows = clamp(rows, 4, 60);
  var key = [plan.layout, plan.width, plan.font, rows, zoomed].join();
  if (key === laidOut) return;
  laidOut = key;
  screenBox.style.width = plan.width + (plan.layout === 'narrow' ? 0 : 2) + 'px';
  screenBox.style.height = height + (plan.layout === 'narrow' ? 2 : 2) + 'px';
  var scale = zoomed && plan.layout === 'narrow' ? 2 : 1;
  canvas.style.width = plan.width * scale + 'px';
  canvas.style.height = height * scale + 'px';
  screenBox.classList.toggle('zoomed', scale > 1);
  if (scale > 1) screenBox.scrollTo(0, 0);
  zoom.hidden = plan.layout !== 'narrow';
  if (term && term.options.fontSize !== plan.font) term.options.fontSize = plan.font;
  if (term && term.rows !== rows) term.resize(COLS, rows);
  $('terminal-pane').style.width = plan.layout === 'wide' ? termWidth(plan.font) + 'px' : '';
  $('screen-pane').style.width = plan.layout === 'narrow' ? '' : plan.width + 2 + 'px';
  // Beside a screen over a terminal, the header takes the height it needs and the panel the rest.
  if (plan.layout === 'column') {
    var head = $('masthead').offsetHeight;
    body.style.gridTemplateRows = head + 'px ' + Math.max(0, PANE_HEAD + height + 2 - head - gap) +
                                  'px auto';
  } else {
    body.style.gridTemplateRows = '';
  }
}

export function setZoom(on) {
  zoomed = on;
  zoom.setAttribute('aria-pressed', String(on));
  layOut();
}

// The terminal, once it is there, gets its font and rows.
terminalReady.then(function () {
  laidOut = '';
  layOut();
});

// Lays the page out now and whenever the window changes.
export function followWindow() {
  new ResizeObserver(function () { layOut(); }).observe(document.documentElement);
  window.addEventListener('resize', layOut);
  layOut();
}
