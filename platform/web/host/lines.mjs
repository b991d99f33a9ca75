// lines.mjs -- the page's terminal: what is typed there, edited into lines as a terminal's line
// mode does or passed on key by key, and what the program writes, with the run-time report noted
// SPDX-License-Identifier: MIT
import { listening, terminal } from './page.mjs';
import { KEYS, notify, raise, watchFor } from './waits.mjs';
import { onScreenChange } from './screen.mjs';

var encoder = new TextEncoder();
var decoder = new TextDecoder('utf-8');

var bytes = [];      // typed bytes ready to be read; -1 is the input's end
var line = [];       // the line being typed, in line mode
var raw = false;     // the last read asked for keys one at a time
var focusAsked = false;
var report = '';     // the last run-time error report the program wrote
var outputLine = '';

watchFor(KEYS, function () { return bytes.length > 0; });

function echo(text) {
  if (terminal) terminal.write(text);
}

function pushText(text) {
  var encoded = encoder.encode(text);
  for (var i = 0; i < encoded.length; ++i) bytes.push(encoded[i]);
}

// Line mode: typed characters are echoed, Backspace edits, Enter ends the line, Ctrl-D at the
// start of a line ends the input; cursor and function keys do nothing. Keys one at a time (raw)
// arrive as the terminal sends them, escape sequences whole, for the key parser.
function typedLine(text) {
  var chars = Array.from(text);
  for (var i = 0; i < chars.length; ++i) {
    var c = chars[i];
    if (c === '\x1b') {
      var found = /^\x1b[\[O][0-9;]*[A-Za-z~]/.exec(chars.slice(i).join(''));
      if (found) i += found[0].length - 1;
    } else if (c === '\r' || c === '\n') {
      echo('\r\n');
      outputLine = '';  // the echoed line break starts a new line of output
      pushText(line.join('') + '\n');
      line = [];
    } else if (c === '\x7f' || c === '\b') {
      if (line.length) {
        line.pop();
        echo('\b \b');
      }
    } else if (c === '\x03') {
      raise(2);  // Ctrl-C: SIGINT, as a terminal's line discipline sends it
    } else if (c === '\x04') {
      if (line.length === 0) bytes.push(-1);
    } else if (c >= ' ') {
      line.push(c);
      echo(c);
    }
  }
}

if (terminal) {
  terminal.listen(function (text) {
    if (listening.signal.aborted) return;
    if (raw) {
      // Ctrl-C interrupts in either mode, as with a terminal's ISIG.
      if (text.indexOf('\x03') >= 0) raise(2);
      pushText(text.replace(/\x03/g, ''));
    } else {
      typedLine(text);
    }
    if (bytes.length) notify(KEYS);
  });
}

// Typed keys wait until the program asks for them, and the terminal asks for the focus again
// then; meanwhile, with the screen open, its blinking caret would keep the page busy.
onScreenChange(function (open) {
  if (!open) return;
  if (document.activeElement && document.activeElement !== document.body)
    document.activeElement.blur();
  focusAsked = false;
});

// The next typed byte, -1 at the input's end, or -2 when nothing has been typed yet (the
// terminal then gets the focus). `wantRaw`: keys one at a time, not echoed.
export function takeByte(wantRaw) {
  raw = wantRaw;
  if (bytes.length) {
    focusAsked = false;
    return bytes.shift();
  }
  if (!focusAsked && terminal) {
    focusAsked = true;
    terminal.focus();
  }
  return -2;
}

export function bytesQueued() {
  return bytes.length;
}

// What was typed before a question is no answer to it.
export function discardTyped() {
  bytes = [];
  line = [];
}

function noteOutput(text) {
  // The run-time report is one whole line of its own; the page shows the last one at the end.
  outputLine += text;
  var lines = outputLine.split('\n');
  outputLine = lines.pop();
  if (outputLine.length > 4096) outputLine = outputLine.slice(-4096);
  lines.forEach(function (l) {
    if (/^Runtime error \d{3} at .*\.\r?$/.test(l)) report = l.replace(/\r$/, '');
  });
}

// The program's output, `length` bytes at `pointer` in its memory, to the terminal.
export function write(pointer, length) {
  var text = decoder.decode(HEAPU8.subarray(pointer, pointer + length), { stream: true });
  noteOutput(text);
  echo(text.replace(/\r?\n/g, '\r\n'));
}

// The last run-time error report the program wrote, or ''.
export function lastReport() {
  return report;
}
