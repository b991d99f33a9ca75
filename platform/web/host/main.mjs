// main.mjs -- the page's side of the web backend, compiled into each program's module (bundled
// into one script that emscripten's --pre-js puts inside the module): the program's run, the
// view of it the page asks about, and the calls window.cpp and terminal.cpp make, from
//   storage.mjs  the home folder kept in the browser's storage
//   screen.mjs   the canvas that shows the graphics screen
//   pointer.mjs  the canvas's pointer events for the mouse driver
//   lines.mjs    the page terminal's typed input with its line editing, and the program's output
//   waits.mjs    the waits that yield to the browser, and the ending signals
// page.mjs says what the page hands the module. Once the module is created the page finds on it
// `glyph`: { home, synced(), report(), layout(), waiting(), pointerEvents(), closeScreen(),
// interrupt(), hangUp(), written(), kept(), keptOnLeaving() }.
//
// Leaving the page is a hang-up: the program takes it as its terminal's SIGHUP, so the editor
// keeps unsaved icons in NAME.save as on the desktop. What the program writes while the page goes
// is copied into localStorage too, which is written at once, and put into the home folder on the
// next visit should the browser's storage not have got it.
// SPDX-License-Identifier: MIT
import { canvas, listening } from './page.mjs';
import { HOME, isLeaving, keepTouched, keptLastTime, lastWritten, mountHome, startLeaving,
         synced } from './storage.mjs';
import { pictureLayout, screenOpen } from './screen.mjs';
import { CLOSE, pointerEventsSeen, queue } from './pointer.mjs';
import { lastReport } from './lines.mjs';
import { raise, stopWaiting, waiting } from './waits.mjs';

export { closeCanvas, fitCanvas, noteLayout, openCanvas, putPixels, resized } from './screen.mjs';
export { takePointerEvent } from './pointer.mjs';
export { bytesQueued, discardTyped, takeByte, write } from './lines.mjs';
export { takeSignal, wait } from './waits.mjs';

var kept = '';  // the rescue file the program named on its error output

Module['preRun'] = [].concat(Module['preRun'] || [], mountHome);

// Main's own return cannot end the run here: its first wait has already returned to the browser
// by then. So main is called as an asynchronous function, which resolves with its exit code.
var runsProgram = !Module['noInitialRun'];
Module['noInitialRun'] = true;

function ended(code) {
  if (isLeaving()) keepTouched();
  listening.abort();
  stopWaiting();
  if (Module['glyphEnded']) Module['glyphEnded'](code);
}

function stopped(error) {
  listening.abort();
  stopWaiting();
  if (Module['onAbort']) Module['onAbort'](String(error && error.message || error));
}

// The program's error output goes to the page as it is; the rescue file it names is noted.
var pagePrintErr = Module['printErr'];
Module['printErr'] = function (text) {
  var found = /the unsaved icons are in (.+)$/.exec(text);
  if (found) kept = found[1];
  if (pagePrintErr) pagePrintErr(text);
};

var initialized = Module['onRuntimeInitialized'];
Module['onRuntimeInitialized'] = function () {
  if (initialized) initialized();
  if (!runsProgram) return;
  var result;
  try {
    result = ccall('main', 'number', ['number', 'number'], [0, 0], { async: true });  // no arguments
  } catch (error) {
    if (error instanceof ExitStatus) ended(error.status); else stopped(error);
    return;
  }
  Promise.resolve(result).then(ended, function (error) {
    if (error instanceof ExitStatus) ended(error.status); else stopped(error);
  });
};

Module['glyph'] = {
  home: HOME,
  synced: synced,
  report: lastReport,
  layout: pictureLayout,
  // True while the program waits with nothing queued for it: no pointer event, no key, and no
  // new size of the open screen that the next frame has still to be fitted to.
  waiting: waiting,
  pointerEvents: pointerEventsSeen,
  // Closes the screen as a window's close button does: the program decides what that means.
  closeScreen: function () {
    if (screenOpen) queue([CLOSE, 0, 0, 0]);
  },
  // Ctrl-C, as the desktop's terminal sends it.
  interrupt: function () { raise(2); },
  // The page is going: a hang-up, and what is written from now on is kept in localStorage too.
  hangUp: function () {
    startLeaving();
    raise(1);
  },
  // { name, size } of the last file written in the home folder, or null.
  written: lastWritten,
  // The rescue file the program wrote as it stopped, or ''.
  kept: function () { return kept; },
  // The files the last visit kept as the page went, now in the home folder.
  keptOnLeaving: keptLastTime
};

export function hasCanvas() {
  return canvas !== null;
}
