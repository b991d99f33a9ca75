// terminal.mjs -- the programs' terminal: made once its code arrives, written, read and read out
// SPDX-License-Identifier: MIT
import { moduleFiles } from './loader.mjs';
import { tellAnswer } from './status.mjs';

export var COLS = 80;
export var TERM_FONT = 'DejaVu Sans Mono, Liberation Mono, monospace';

var promptCopy = document.getElementById('prompt-copy');

// The terminal's code arrives beside the page's script (index.html asks for it at once), so a
// program's code, fetched at the click that starts it, need not wait behind it.
export var term = null;
var onTyped = null;
export var terminalReady = import(new URL(moduleFiles.terminal, document.baseURI).href).then(function (xterm) {
  term = new xterm.Terminal({ cols: COLS, rows: 25, fontSize: 13, scrollback: 1000,
                              fontFamily: TERM_FONT });
  term.open(document.getElementById('terminal'));
  // The programs read no Tab: Tab and Shift+Tab move the focus on, as everywhere on the page.
  term.attachCustomKeyEventHandler(function (event) { return event.key !== 'Tab'; });
  term.onData(function (text) { if (onTyped) onTyped(text); });
});

// The line the terminal's cursor is on, as text, for the copy a screen reader reads out.
var outputTail = '';
function noteOutput(text) {
  outputTail = (outputTail + text.replace(/\x1b\[[0-9;?]*[A-Za-z]|\x1b[()][A-Za-z0-9]|\x07/g, ''))
    .slice(-2000);
}
function lastLine() {
  var lines = outputTail.split(/\r?\n|\r/);
  for (var i = lines.length - 1; i >= 0; --i) if (lines[i].trim()) return lines[i].trim();
  return '';
}

// A new run: what the last one wrote is no longer on the line.
export function forgetOutput() {
  outputTail = '';
}

// The program has ended: what is typed goes nowhere.
export function stopListening() {
  onTyped = null;
}

// The terminal as a program's module takes it.
export var terminalPort = {
  write: function (text) {
    noteOutput(text);
    term.write(text);
  },
  listen: function (handler) {
    onTyped = function (text) {
      if (/^[yn]$/i.test(text) && /\(Y\/N\) \?$/.test(lastLine())) tellAnswer(text);
      handler(text);
    };
  },
  // The program waits for typing: its question goes to the screen reader too.
  focus: function () {
    promptCopy.textContent = lastLine();
    term.focus();
  }
};
