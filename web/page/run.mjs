// run.mjs -- a program's run: starts it in the screen and the terminal, and says how it ended
// SPDX-License-Identifier: MIT
import { createModule, loadCode } from './loader.mjs';
import { forgetOutput, stopListening, term, terminalPort, terminalReady } from './terminal.mjs';
import { setZoom, zoomed } from './layout.mjs';
import { bytesText, forgetAnswer, setState, tellScreen } from './status.mjs';
import { listFiles, releaseIdle, servedBy } from './home.mjs';

var $ = function (id) { return document.getElementById(id); };
var body = document.body;
var canvas = $('screen');
var notice = $('notice');
var closeScreen = $('close-screen');
var lockPointer = $('lock-pointer');
var touchRight = $('touch-right');
var screenHint = $('screen-hint');

// What the mouse does on each program's screen.
var HINTS = { glyphwr: 'left button sets, right button clears', glyphtry: 'click an icon of the menu' };

var running = null;    // { name, module, started } of the program under way
var lastName = null;

// The running program's side of the page (null when none runs, or before it has one).
export function runningProgram() {
  return running && running.module.glyph ? running.module.glyph : null;
}

// Runs program `name` (glyphwr or glyphtry), unless one runs already.
export function start(name) {
  if (running) return;
  lastName = name;
  forgetOutput();
  forgetAnswer();
  notice.textContent = '';
  screenHint.textContent = HINTS[name] || '';
  if (body.dataset.layout === 'narrow') setZoom(name === 'glyphtry');
  var module = {
    glyphCanvas: canvas,
    glyphTerminal: terminalPort,
    glyphLockPointer: function () { return lockPointer.checked; },
    glyphTouchButtons: function () { return touchRight.getAttribute('aria-pressed') === 'true' ? 2 : 1; },
    glyphTouchPans: function () { return zoomed; },
    print: function (text) { terminalPort.write(text + '\r\n'); },
    printErr: function (text) { terminalPort.write(text + '\r\n'); },
    glyphEnded: function (code) { finished(module, name, code); },
    glyphScreenShown: function (shown) {
      closeScreen.hidden = !shown;
      if (running && running.module === module) tellScreen(shown);
    },
    onAbort: function (what) { failed(name, what); }
  };
  loadCode(name);  // its download begins now, whatever else is still under way
  var started = Promise.all([terminalReady, releaseIdle()]).then(function () {
    term.reset();
    return createModule(name, module);
  });
  running = { name: name, module: module, started: started };
  servedBy(running);
  delete body.dataset.exitCode;
  setState('running', name === 'glyphwr' ? 'The icon editor is running.'
                                         : 'The menu demonstration is running.',
           'Answer its questions in the terminal.');
  started.catch(function (error) { failed(name, error && error.message || error); });
  // The list after the run wants the home folder's module: its code is fetched while the program
  // runs, once the program's own has arrived, so the list then (and on the next visit) need not
  // wait for it.
  started.then(function () {
    (window.requestIdleCallback || setTimeout)(function () { loadCode('homefolder'); });
  }, function () {});
}

// The last program run once more.
export function startAgain() {
  if (lastName) start(lastName);
}

// How the run ended, in words; the exit code is the quieter detail.
function endWords(module, name, code) {
  var glyph = module.glyph;
  var kept = glyph.kept();
  var written = glyph.written();
  if (code === 128 + 2 || code === 128 + 1) {
    return { text: kept ? 'Stopped. The unsaved icons are in ' + kept + '.' : 'Stopped.',
             select: kept };
  }
  if (glyph.report()) return { text: name + ' stopped: ' + glyph.report() };
  if (code !== 0) return { text: name + ' ended with a problem; the terminal says what.' };
  if (name === 'glyphwr') {
    if (written) return { text: 'Saved ' + written.name + ' (' + bytesText(written.size) + ').',
                          select: written.name };
    return { text: 'Ended without saving.' };
  }
  return { text: 'The demonstration ended.' };
}

function finished(module, name, code) {
  stopListening();
  closeScreen.hidden = true;
  module.glyph.synced().then(function (storageError) {
    running = null;
    servedBy(null);
    var words = endWords(module, name, code);
    var text = words.text;
    if (storageError) text += ' The browser did not keep the home folder: ' + storageError;
    body.dataset.exitCode = String(code);
    setState('ended', text, name + ' ended with exit code ' + code + '.');
    listFiles(words.select);
  });
}

function failed(name, what) {
  stopListening();
  closeScreen.hidden = true;
  running = null;
  servedBy(null);
  setState('ended', name + ' stopped: ' + what);
}
