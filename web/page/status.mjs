// status.mjs -- the status the page shows in words: the program's state, and what was answered
// SPDX-License-Identifier: MIT

var body = document.body;
var statusText = document.getElementById('status-text');
var statusDetail = document.getElementById('status-detail');
var runAgain = document.getElementById('run-again');
var stopButton = document.getElementById('stop');
var programButtons = Array.prototype.slice.call(document.querySelectorAll('[data-program]'));

// State 'running' or 'ended' (as the body's data-state), with its words and its detail.
export function setState(state, text, detail) {
  body.dataset.state = state;
  statusText.textContent = text;
  statusDetail.textContent = detail || '';
  programButtons.forEach(function (button) { button.disabled = state === 'running'; });
  runAgain.hidden = state !== 'ended';
  stopButton.hidden = state !== 'running';
}

export function bytesText(count) {
  return count.toLocaleString('en-US') + (count === 1 ? ' byte' : ' bytes');
}

// A Y or N typed at a question is not echoed (the programs never echo a key), so the status says
// what was chosen.
var answered = '';
export function tellAnswer(key) {
  answered = 'You answered ' + key.toUpperCase() + '. ';
  statusDetail.textContent = answered + statusDetail.textContent.replace(/^You answered [YN]\. /, '');
}

// A new run has answered nothing yet.
export function forgetAnswer() {
  answered = '';
}

// Where the running program wants its user: on the screen while it is shown, else the terminal.
export function tellScreen(shown) {
  statusDetail.textContent = answered + (shown ? 'Work on the screen; the terminal asks when it needs you.'
                                               : 'Answer its questions in the terminal.');
}
