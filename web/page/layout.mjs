// layout.mjs -- lays the screen, the terminal and the panel out for the window, and zooms a
// phone's screen
// SPDX-License-Identifier: MIT
import { COLS, TERM_FONT, term, terminalReady } from './terminal.mjs';

var SCREEN_W = 640;

var $ = function (id) { return document.getElementById(id); };
var body = document.body;
var canvas = $('screen');
var screenBox = $('screen-box');
var zoom = $('zoom');

// Each layout that fits the window is planned with the screen as large as the rest allows, and
// the best plan wins: first one that fits the window, then one that gives the screen a device
// pixel for each of its pixels, then
// one where it is at least GOAL page pixels wide, then the terminal's comfort (its 80 columns at a
// font of COMFORT pixels or more; else as many columns as a readable font fits), then the larger
// screen, and among screens of about that size the larger terminal. The panel gets a height of
// its own in every plan and scrolls inside, so what it says never moves the screen.
var GOAL = 600;
var COMFORT = 12;
var LARGEST_FONT = 22;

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

var TERM_FRAME = 12;  // the terminal's padding and border, both sides
var rowHeights = {};  // font size -> the height of a terminal row as the terminal drew it
// As the terminal works it out: the height of a line of its font at that size (which small
// sizes round), up to whole device pixels.
var lineHeights = {};
function rowHeight(font) {
  if (rowHeights[font]) return rowHeights[font];
  if (!lineHeights[font]) {
    var probe = document.createElement('span');
    probe.style.cssText = 'position:absolute;visibility:hidden;white-space:pre;line-height:normal;' +
                          'font-size:' + font + 'px;font-family:' + TERM_FONT;
    probe.textContent = 'W';
    body.appendChild(probe);
    lineHeights[font] = probe.getBoundingClientRect().height;
    probe.remove();
  }
  return Math.ceil(lineHeights[font] * ratio()) / ratio();
}
function termWidth(cols, font) { return Math.ceil(cols * cellRatio.w * font) + TERM_FRAME + 2; }
// The font that fits `cols` columns into `width`, in hundredths of a pixel.
function fitFont(width, cols) { return Math.floor((width - TERM_FRAME - 2) * 100 / (cols * cellRatio.w)) / 100; }
function termRows(height, font) { return Math.floor((height - TERM_FRAME) / rowHeight(font)); }

// The terminal for a pane `width` wide: 80 columns at the largest font up to `largest`, or, where
// that font would be smaller than `least`, as many columns as fit at `least`. Its comfort: 2 for
// 80 columns at COMFORT or more, 1 for a readable font, 0 for less.
function terminalFor(width, least, largest) {
  var font = Math.min(largest, Math.floor(fitFont(width, COLS) * 4) / 4);
  var cols = COLS;
  if (font < least) {
    font = least;
    cols = Math.max(20, Math.floor((width - TERM_FRAME - 2) / (cellRatio.w * font)));
  }
  return { font: font, cols: cols, comfort: cols === COLS && font >= COMFORT ? 2 : font >= least ? 1 : 0 };
}

// The heights of the page's fixed parts in `layout`: the header, `headWidth` page pixels wide, and
// a pane's label row with the gap under it. Both hold only static text and buttons, on one line
// (the hint gives way).
function measured(layout, headWidth) {
  var was = [$('masthead').style.width, $('page').style.gridTemplateRows];
  body.dataset.layout = layout;
  $('page').style.gridTemplateRows = '';
  $('masthead').style.width = headWidth ? headWidth + 'px' : '';
  var head = $('masthead').offsetHeight;
  var paneHead = document.querySelector('#screen-pane .pane-head').offsetHeight + 6;
  $('masthead').style.width = was[0];
  $('page').style.gridTemplateRows = was[1];
  return { head: head, paneHead: paneHead };
}

// The least the panel needs: in the wide and stacked layouts the status's two lines beside the
// files block, all of it; elsewhere the status's line over the list and its buttons, with the
// rest of the files block a scroll away inside the panel. The files block holds static text and
// the list, whose width never follows its names.
function panelLeast(layout, width) {
  var panel = $('panel');
  var was = [panel.style.width, panel.style.height];
  panel.style.width = width + 'px';
  panel.style.height = '';
  var least;
  if (layout === 'wide' || layout === 'stack') {
    least = Math.max($('files').offsetHeight, 2 * 24) + 4;
  } else {
    least = 26 + 8 + document.querySelector('#files .heading').offsetHeight + 6 +
            document.querySelector('#files .file-row').offsetHeight + 2;
  }
  panel.style.width = was[0];
  panel.style.height = was[1];
  return least;
}

// The plans for a window of W x H page pixels.
function plans(W, H, phone) {
  var least = phone ? 8 : 9;  // the smallest font that stays readable
  var list = [];
  var pad = 12, gap = 12;

  // Wide: the screen beside the terminal, the header above, the panel below.
  (function () {
    var m = measured('wide', W - 2 * pad);
    var across = W - 2 * pad - gap;
    var panel = panelLeast('wide', W - 2 * pad);
    var roomH = H - 2 * pad - m.head - gap - m.paneHead - 2 - gap - panel;
    var most = Math.min(Math.floor(roomH * 4 / 3), across - 2 - termWidth(40, COMFORT));
    var ideas = [across - 4 - termWidth(COLS, COMFORT), Math.max(GOAL, Math.ceil(SCREEN_W / ratio())), most];
    ideas.forEach(function (width) {
      width = Math.min(width, most);
      if (width < 200) return;
      var height = Math.round(width * 3 / 4);
      var t = terminalFor(across - 2 - width, least, LARGEST_FONT);
      list.push({ layout: 'wide', width: width, height: height, term: t, termWidth: across - 2 - width,
                  rows: termRows(height + 2, t.font),
                  panel: H - 2 * pad - m.head - gap - m.paneHead - (height + 2) - gap });
    });
  })();

  // Column: the screen over the terminal, the header and the panel in a column beside them.
  [260, 340, 420].forEach(function (side) {
    var m = measured('column', side);
    var left = W - 2 * pad - gap - side - 2;
    var fontGuess = Math.min(16, Math.max(least, fitFont(left, COLS)));
    var rowsLeast = 8;
    var roomH = H - 2 * pad - m.paneHead - 2 - gap - m.paneHead - (rowsLeast * rowHeight(Math.floor(fontGuess)) + TERM_FRAME);
    var width = Math.min(left, Math.floor(roomH * 4 / 3));
    if (width < 200) return;
    var height = Math.round(width * 3 / 4);
    var t = terminalFor(width + 2, least, 16);
    var rows = termRows(H - 2 * pad - m.paneHead - (height + 2) - gap - m.paneHead, t.font);
    list.push({ layout: 'column', width: width, height: height, term: t, termWidth: width + 2,
                rows: rows, side: side, head: m.head, panel: H - 2 * pad - m.head - gap });
  });

  // Stack, or on a phone held upright narrow: all in one column.
  (function () {
    var layout = W < 600 ? 'narrow' : 'stack';
    var across = layout === 'narrow' ? W : W - 2 * pad;
    var m = measured(layout, layout === 'narrow' ? W - 16 : across);
    var vpad = layout === 'narrow' ? 8 : pad, vgap = layout === 'narrow' ? 8 : gap;
    var t = terminalFor(across, least, LARGEST_FONT);
    var panel = panelLeast(layout, across - (layout === 'narrow' ? 16 : 0));
    var rowsLeast = layout === 'narrow' ? 6 : 8;
    var termLeast = rowsLeast * rowHeight(t.font) + TERM_FRAME;
    var roomH = H - 2 * vpad - m.head - vgap - m.paneHead - 2 - vgap - m.paneHead - termLeast - vgap - panel;
    var width = Math.min(across - (layout === 'narrow' ? 0 : 2), Math.floor(roomH * 4 / 3));
    var fits = width >= 200;
    if (!fits) width = Math.min(across, 320);  // too low for all of it: the page scrolls
    var height = Math.round(width * 3 / 4);
    var rest = H - 2 * vpad - m.head - vgap - m.paneHead - (height + 2) - vgap - m.paneHead - vgap - panel;
    var rows = clamp(termRows(rest, t.font), rowsLeast, layout === 'narrow' ? 14 : 30);
    list.push({ layout: layout, width: width, height: height, term: t, termWidth: across, rows: rows, fits: fits,
                panel: Math.max(panel, H - 2 * vpad - m.head - vgap - m.paneHead - (height + 2) - vgap -
                                       m.paneHead - (rows * rowHeight(t.font) + TERM_FRAME) - vgap) });
  })();

  // Short, a phone held sideways: the screen as high as the window at the left; the header, the
  // terminal and the panel beside it.
  if (H < 520 && W > H) {
    var m = measured('short');
    var pad2 = 8, gap2 = 8;
    var most = Math.floor((H - 2 * pad2 - m.paneHead - 2) * 4 / 3);
    [termWidth(COLS, least), termWidth(56, least)].forEach(function (right) {
      var width = Math.min(most, W - 2 * pad2 - gap2 - 2 - right);
      if (width < 200) return;
      var height = Math.round(width * 3 / 4);
      var side = W - 2 * pad2 - gap2 - (width + 2);
      var head = measured('short', side).head;
      var t = terminalFor(side, least, 14);
      var panelH = 96;
      var rows = clamp(termRows(H - 2 * pad2 - head - gap2 - m.paneHead - gap2 - panelH, t.font), 4, 30);
      list.push({ layout: 'short', width: width, height: height, term: t, termWidth: side, rows: rows,
                  side: side, head: head,
                  panel: H - 2 * pad2 - head - gap2 - m.paneHead - (rows * rowHeight(t.font) + TERM_FRAME) - gap2 });
    });
  }
  return list;
}

function ratio() { return window.devicePixelRatio || 1; }

// The best of the plans, as the opening comment orders them.
function best(list, W) {
  var floor = Math.ceil(SCREEN_W / ratio());
  var goal = Math.min(GOAL, W - 24);
  var key = function (p) {
    var fits = p.fits !== false && p.rows >= 4 && p.panel >= 0;
    return [fits ? 1 : 0, p.width >= floor ? 1 : 0, p.width >= goal ? 1 : 0, p.term.comfort];
  };
  var better = function (a, b) {
    for (var i = 0; i < a.length; ++i) if (a[i] !== b[i]) return a[i] > b[i];
    return false;
  };
  var top = list[0];
  list.forEach(function (p) { if (better(key(p), key(top))) top = p; });
  var peers = list.filter(function (p) { return !better(key(top), key(p)); });
  var largest = Math.max.apply(null, peers.map(function (p) { return p.width; }));
  var near = peers.filter(function (p) { return p.width >= 0.92 * largest; });
  near.sort(function (a, b) { return b.rows * b.term.cols - a.rows * a.term.cols || b.width - a.width; });
  return near[0];
}

export var zoomed = false;
var laidOut = '';
export function layOut() {
  if (!cellRatio) cellRatio = measureCell();
  var W = document.documentElement.clientWidth, H = window.innerHeight;
  var phone = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
  var plan = best(plans(W, H, phone), W);
  body.dataset.layout = plan.layout;
  var rows = clamp(plan.rows, 4, 60);
  var key = [W, H, plan.layout, plan.width, plan.term.font, plan.term.cols, rows, plan.panel, zoomed].join();
  if (key === laidOut) return;
  laidOut = key;
  var narrow = plan.layout === 'narrow';
  screenBox.style.width = plan.width + (narrow ? 0 : 2) + 'px';
  screenBox.style.height = plan.height + 2 + 'px';
  var scale = zoomed && narrow ? 2 : 1;
  // The canvas covers whole device pixels, so that the browser shows its pixels unscaled.
  var dpr = ratio();
  var deviceW = Math.floor(plan.width * scale * dpr);
  canvas.style.width = deviceW / dpr + 'px';
  canvas.style.height = Math.round(deviceW * 3 / 4) / dpr + 'px';
  screenBox.classList.toggle('zoomed', scale > 1);
  // The zoomed screen scrolls: it takes the focus, so that the keyboard scrolls it too.
  if (scale > 1) {
    screenBox.setAttribute('tabindex', '0');
    screenBox.setAttribute('role', 'region');
    screenBox.setAttribute('aria-label', 'The screen, zoomed: scroll it to see the rest');
    screenBox.scrollTo(0, 0);
  } else {
    screenBox.removeAttribute('tabindex');
    screenBox.removeAttribute('role');
    screenBox.removeAttribute('aria-label');
  }
  zoom.hidden = !narrow;
  // The terminal's box has its height from the start, so nothing moves when the terminal arrives.
  $('terminal').style.height = rows * rowHeight(plan.term.font) + TERM_FRAME - 2 + 'px';
  if (term && term.options.fontSize !== plan.term.font) term.options.fontSize = plan.term.font;
  if (term && (term.rows !== rows || term.cols !== plan.term.cols)) term.resize(plan.term.cols, rows);
  $('terminal-pane').style.width = plan.layout === 'wide' || plan.layout === 'short' ? plan.termWidth + 'px' : '';
  $('screen-pane').style.width = narrow ? '' : plan.width + 2 + 'px';
  var page = $('page');
  var panel = $('panel');
  panel.style.height = Math.max(0, Math.floor(plan.panel)) + 'px';
  panel.style.width = plan.side ? plan.side + 'px' : '';
  $('masthead').style.width = plan.side ? plan.side + 'px' : '';
  if (plan.layout === 'column') {
    var paneH = plan.height + 2 + measured('column', plan.side).paneHead;
    body.dataset.layout = plan.layout;
    page.style.gridTemplateRows = plan.head + 'px ' + Math.max(0, paneH - plan.head - 12) + 'px auto';
    panel.style.height = Math.max(0, Math.floor(plan.panel)) + 'px';
  } else if (plan.layout === 'short') {
    page.style.gridTemplateRows = plan.head + 'px auto 1fr';
  } else {
    page.style.gridTemplateRows = '';
  }
  noteRowHeight(plan.term.font);
}

// The terminal's own row height at `font`, once it has drawn at it: the plan is made again with it
// where the guess was wrong.
function noteRowHeight(font) {
  if (!term || rowHeights[font]) return;
  var screen = document.querySelector('#terminal .xterm-screen');
  if (!screen || !term.rows) return;
  var height = screen.getBoundingClientRect().height / term.rows;
  if (!(height > 0)) return;
  var guessed = rowHeight(font);
  rowHeights[font] = height;
  if (Math.abs(height - guessed) > 0.01) {
    laidOut = '';
    layOut();
  }
}

export function setZoom(on) {
  zoomed = on;
  zoom.setAttribute('aria-pressed', String(on));
  laidOut = '';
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
