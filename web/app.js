// The page's controls and glue: the record, the board view, the engine and the panels.
//
// The engine is driven by one rule: after every change the page works out what the engine should
// be doing (wantedJob) and compares it with what it does. A job that is no longer wanted is
// stopped (YXSTOP; without threads the page waits for its time limit) and its answer dropped;
// when the engine is idle the wanted job is sent. Every job sends the whole position from the
// record after a RESTART, so undo, loads and links can never leave the engine on another board.

import { BoardView } from './board.js';
import {
  GameRecord, parseSize, sizeText, squareName, ruleName, writeMoveList, writeSgf, writeLink, parseLink, parseAny,
} from './record.js';
import { outcome, stateText } from './rules.js';
import { parseLine, describeScore, speedText, SearchLines } from './thinking.js';

const $ = (id) => document.getElementById(id);
const other = (colour) => (colour === 'black' ? 'white' : 'black');
const capital = (s) => s[0].toUpperCase() + s.slice(1);

const MEMORY_BYTES = 134217728;      // 128 MiB for the whole engine: what a phone can give
const ANALYSIS_STEP_MS = 1000;       // without threads analysis is a chain of searches this long
const NBEST = 3;
const PV_GHOSTS = 10;                // longer lines clutter the board more than they tell
const SETTINGS_KEY = 'korvel-page-settings';

// ---- State ----

let record = new GameRecord(15, 15, 0);
let result = outcome([], 15, 15, 0);
const settings = { engineColour: 'white', timeMs: 1000, evaluation: 1, showNumbers: false, showPv: true };
let analysing = false;
let hintKey = null;               // the position a hint was asked for
let hint = null;                  // { key, move, pv }
let waitingChoice = null;         // { x, y, key }: black's click under renju, before the forbidden points came
let forbidden = { key: null, points: [] };
let lines = { key: null, search: new SearchLines(), toMove: 'black' };
let opening = null;               // swap-2: { stage }
let announcedKey = null;          // the finished game whose result was announced

// The engine.
let engine = null;
let engineState = 'starting';     // starting | ready | failed | absent
let job = null;                   // { kind, key, expect (answer types), cancelled, searching, timer }
let engineBoard = null;           // the size the engine's board has, e.g. "15x15"

// ---- Helpers on the position ----

function positionKey() {
  return `${record.width}x${record.height}/${record.rule}/${record.moves().map(([x, y]) => x + '.' + y).join(',')}`;
}

function atEnd() { return !record.canRedo(); }

function engineToMove() {
  if (engineState !== 'ready' || opening || analysing || result.state !== 'playing' || !atEnd()) return false;
  const c = settings.engineColour;
  return c === 'both' || c === record.colourToMove();
}

function personMayPlay() {
  if (result.state !== 'playing') return false;
  if (opening) return opening.stage === 'person-places' || opening.stage === 'person-places-two' || opening.stage === 'person-chooses-white';
  if (analysing) return true;
  // While the engine starts, its colour is already its own.
  const c = settings.engineColour;
  const present = engineState === 'ready' || engineState === 'starting';
  if (present && (c === 'both' || (c === record.colourToMove() && atEnd()))) return false;
  return true;
}

function refreshResult() {
  result = outcome(record.moves(), record.width, record.height, record.rule);
}

// ---- Engine jobs ----

function wantedJob() {
  if (engineState !== 'ready') return null;
  const key = positionKey();
  if (record.rule === 4 && forbidden.key !== key && result.state === 'playing') return { kind: 'forbid', key };
  if (opening?.stage === 'engine-places') return { kind: 'swap2-place', key };
  if (opening?.stage === 'engine-chooses') return { kind: 'swap2-choose', key };
  if (opening || result.state !== 'playing') return null;
  if (analysing) return { kind: 'analyse', key: `${key}|${settings.evaluation}` };
  if (engineToMove()) return { kind: 'move', key };
  if (hintKey === key && hint?.key !== key) return { kind: 'hint', key };
  return null;
}

function settingsLines(timeMs) {
  return [
    `INFO rule ${record.rule}`,
    `INFO evaluation ${settings.evaluation}`,
    `INFO timeout_turn ${timeMs}`,
  ];
}

// A fresh engine board with the record's stones in the order they were played, so the engine
// sees which colour moved first (black, under renju). who 1 marks the side to move.
function positionLines(command) {
  const size = `${record.width}x${record.height}`;
  const start = engineBoard === size ? 'RESTART'
    : record.width === record.height ? `START ${record.width}` : `RECTSTART ${record.width},${record.height}`;
  engineBoard = size;
  const toMove = record.colourToMove();
  const stones = record.moves().map(([x, y], i) => `${x},${y},${record.colourOfMove(i) === toMove ? 1 : 2}`);
  return [start, command, ...stones, 'DONE'];
}

function jobLines(kind) {
  const threaded = engine.threaded;
  switch (kind) {
    case 'forbid': return [...settingsLines(settings.timeMs), ...positionLines('YXBOARD'), 'YXSHOWFORBID'];
    case 'move':
    // YXNBEST 1 rather than BOARD: the engine keeps the count of lines of the last YXNBEST, and
    // a game move searched for three lines would be a weaker move.
    case 'hint': return [...settingsLines(settings.timeMs), ...positionLines('YXBOARD'), 'YXNBEST 1'];
    case 'analyse':
      return [...settingsLines(threaded ? 0 : ANALYSIS_STEP_MS), ...positionLines('YXBOARD'), `YXNBEST ${NBEST}`];
    case 'swap2-place':
    case 'swap2-choose': {
      const [start] = positionLines('YXBOARD');
      return [...settingsLines(settings.timeMs), start, 'SWAP2BOARD', ...record.moves().map(([x, y]) => `${x},${y}`), 'DONE'];
    }
  }
  return [];
}

function startJob(wanted) {
  const expect = { forbid: ['forbid'], move: ['move'], hint: ['move'], analyse: ['move'], 'swap2-place': ['moves'], 'swap2-choose': ['swap', 'move'] }[wanted.kind];
  job = { ...wanted, expect, cancelled: false, searching: wanted.kind !== 'forbid' && wanted.kind !== 'swap2-place' };
  if (job.searching && lines.key !== positionKey()) {
    lines = { key: positionKey(), search: new SearchLines(), toMove: record.colourToMove() };
  }
  // An answer that never comes would freeze the page: past twice its limit and a margin for a
  // slow phone, the engine is taken as stuck.
  const limit = wanted.kind === 'analyse' ? (engine.threaded ? null : ANALYSIS_STEP_MS) : settings.timeMs * (wanted.kind === 'swap2-choose' ? 2 : 1);
  if (limit !== null) job.timer = setTimeout(() => engineStuck(), 2 * limit + 30000);
  engine.send(jobLines(wanted.kind).join('\n'));
  render();
}

function cancelJob() {
  if (!job || job.cancelled) return;
  job.cancelled = true;
  // Without threads a search cannot be stopped: its answer comes at its limit and is dropped.
  if (job.searching && engine.threaded) engine.send('YXSTOP');
}

function finishJob(answer) {
  const done = job;
  clearTimeout(done.timer);
  job = null;
  if (!done.cancelled) takeAnswer(done, answer);
  update();
}

function reconcile() {
  const wanted = wantedJob();
  if (job) {
    if (!wanted || wanted.kind !== job.kind || wanted.key !== job.key) cancelJob();
    return;
  }
  if (wanted) startJob(wanted);
}

function takeAnswer(done, answer) {
  const key = positionKey();
  if (done.kind === 'forbid') {
    forbidden = { key: done.key, points: answer.points };
    const choice = waitingChoice;
    waitingChoice = null;
    if (choice?.key === key && forbidden.key === key) onChoose(choice.x, choice.y);
    return;
  }
  if (done.key.split('|')[0] !== key) return;   // the position changed meanwhile
  if (done.kind === 'move') {
    if (!record.isEmpty(answer.x, answer.y)) return showMessage(`The engine answered ${record.name(answer.x, answer.y)}, which is taken.`, true);
    playMove(answer.x, answer.y);
  } else if (done.kind === 'hint') {
    const best = lines.search.best();
    hint = { key, move: [answer.x, answer.y], pv: best?.pv ?? [] };
  } else if (done.kind === 'swap2-place') {
    const squares = new Set(answer.moves.map(([x, y]) => `${x},${y}`));
    if (answer.moves.length !== 3 || squares.size !== 3) {
      opening = null;
      return showMessage('The engine could not place a swap-2 opening on this board.', true);
    }
    for (const [x, y] of answer.moves) record.play(x, y);
    refreshResult();
    opening = { stage: 'person-chooses' };
  } else if (done.kind === 'swap2-choose') {
    const five = record.length === 5;
    if (answer.type === 'swap') {
      // The engine takes black; the person plays white, who is to move.
      setEngineColour('black');
      showMessage(`The engine chose black after ${five ? 'five' : 'three'} stones. You play white: your move.`);
    } else {
      setEngineColour('white');
      playMove(answer.x, answer.y);
      showMessage(`The engine chose white and played ${record.name(answer.x, answer.y)}. You play black.`);
    }
    opening = null;
  }
}

function onEngineLine(line) {
  const event = parseLine(line, { width: record.width, height: record.height });
  switch (event.type) {
    case 'about':
      $('engine-name').textContent = `${event.fields.name ?? 'Korvel'} ${event.fields.version ?? ''}`.trim();
      if (engineState === 'starting') {
        engineState = 'ready';
        update();
      }
      return;
    case 'report':
      if (job && !job.cancelled && job.searching) {
        lines.search.add(event);
        scheduleRender();
      }
      return;
    case 'error':
      showMessage(`Engine: ${event.message}`, true);
      return;
    case 'forbid': case 'move': case 'moves': case 'swap':
      if (job && job.expect.includes(event.type)) finishJob(event);
      return;
    default:
      return;   // OK, realtime best, mood, debug and messages tell the person nothing new
  }
}

// The engine is gone or stuck: whatever waited for it ends, and the person may restart it.
function engineDown(message) {
  engineState = 'failed';
  if (job) clearTimeout(job.timer);
  job = null;
  opening = null;
  analysing = false;
  showMessage(message, true);
  update();
}

function engineStuck() {
  if (job) engineDown('The engine has stopped answering. Press “Restart engine” to start it again.');
}

async function bootEngine() {
  engineState = 'starting';
  engineBoard = null;
  job = null;
  update();
  let startEngine;
  try {
    ({ startEngine } = await import('./engine.js'));
  } catch (e) {
    engineState = 'absent';
    showMessage(`The engine could not be loaded (${e.message}). You can still play both sides.`, true);
    update();
    return;
  }
  try {
    engine = await startEngine({
      onLine: onEngineLine,
      onExit: () => engineDown('The engine has ended. Press “Restart engine” to start it again.'),
      onError: (message) => engineDown(`The engine failed: ${message}`),
    });
  } catch (e) {
    engineState = 'failed';
    showMessage(`The engine could not start: ${e.message}`, true);
    update();
    return;
  }
  // GUI mode (the YX command) makes the reports name moves in letter-number words; ABOUT's
  // answer tells that the engine is up.
  engine.send([
    'YXSHOWINFO', `INFO max_memory ${MEMORY_BYTES}`, `INFO evaluation ${settings.evaluation}`, 'INFO show_detail 1',
    'INFO pondering 0', 'INFO timeout_match 0', 'ABOUT',
  ].join('\n'));
}

function restartEngine() {
  try { engine?.terminate(); } catch { /* it is gone either way */ }
  engine = null;
  showMessage('');
  bootEngine();
}

// ---- Game actions ----

function playMove(x, y) {
  if (!record.play(x, y)) return false;
  hint = null;
  hintKey = null;
  refreshResult();
  return true;
}

function onChoose(x, y) {
  if (!personMayPlay()) return;
  if (!record.isEmpty(x, y)) return;
  if (record.rule === 4 && record.colourToMove() === 'black' && engineState === 'ready') {
    // The forbidden points of this position are on their way (a few milliseconds): the move is
    // played, or refused, when they come.
    if (forbidden.key !== positionKey()) {
      waitingChoice = { x, y, key: positionKey() };
      return;
    }
    if (forbidden.points.some(([fx, fy]) => fx === x && fy === y))
      return showMessage(`${record.name(x, y)} is forbidden for black under renju.`, true);
  }
  showMessage('');
  playMove(x, y);
  // Against the engine a move of one's own is a move of the game, even when it is the undone move
  // again: the engine answers it, so the rest of the undone line goes.
  if (!analysing && ['black', 'white', 'both'].includes(settings.engineColour)) record.truncate();
  if (opening?.stage === 'person-places' && record.length === 3) opening = { stage: 'engine-chooses' };
  else if (opening?.stage === 'person-places-two' && record.length === 5) opening = { stage: 'engine-chooses' };
  else if (opening?.stage === 'person-chooses-white') opening = null;
  update();
}

// A new game or a loaded one: nothing of the last game's searches, hints or opening carries over.
function takeRecord(game) {
  record = game;
  refreshResult();
  lines = { key: null, search: new SearchLines(), toMove: 'black' };
  opening = null;
  analysing = false;
  hint = null;
  hintKey = null;
}

function newGame({ width, height, rule } = readSizeAndRule() ?? {}) {
  if (!width) return;
  takeRecord(new GameRecord(width, height, rule));
  announcedKey = null;
  showMessage('');
  update();
}

function undo() {
  if (opening) return;
  if (!record.undo()) return;
  // Against the engine, undo gives the person back their own turn.
  if (!analysing && engineState === 'ready' && ['black', 'white'].includes(settings.engineColour)) {
    if (settings.engineColour === record.colourToMove() && record.canUndo()) record.undo();
  }
  refreshResult();
  update();
}

function redo() {
  if (opening || !record.redo()) return;
  refreshResult();
  update();
}

function toggleAnalysis() {
  if (engineState !== 'ready') return showMessage('Analysis needs the engine, which is not running.', true);
  analysing = !analysing;
  update();
}

function askHint() {
  if (engineState !== 'ready' || result.state !== 'playing' || opening) return;
  if (analysing) return showMessage('Analysis is on: its best moves are on the board.');
  hintKey = positionKey();
  update();
}

function engineMoveNow() {
  if (engineState !== 'ready' || result.state !== 'playing' || opening) return;
  // The engine takes over the side to move and plays on from here: the undone moves after this
  // position go, as they would when a person plays a move here.
  record.truncate();
  if (settings.engineColour !== 'both') setEngineColour(record.colourToMove());
  analysing = false;
  update();
}

function startSwap2(engineOpens = true) {
  const size = readSizeAndRule();
  if (!size) return;
  newGame(size);
  opening = { stage: engineOpens ? 'engine-places' : 'person-places' };
  if (engineState !== 'ready') {
    opening = null;
    return showMessage('Swap-2 needs the engine, which is not running.', true);
  }
  update();
}

function swap2Choice(choice) {
  if (opening?.stage !== 'person-chooses') return;
  if (choice === 'black') {
    setEngineColour('white');     // white is to move: the engine plays at once
    opening = null;
  } else if (choice === 'white') {
    setEngineColour('black');
    opening = { stage: 'person-chooses-white' };
  } else {
    opening = { stage: 'person-places-two' };
  }
  update();
}

// The page sets the engine's colour after swap-2 and loads; only the person's own choice in the
// select is kept for the next visit.
let preferredColour = settings.engineColour;
function setEngineColour(colour) {
  settings.engineColour = colour;
  $('engine-colour').value = colour;
}

// ---- Settings ----

function readSizeAndRule() {
  const choice = $('size').value;
  const text = choice === 'custom' ? `${$('size-width').value}x${$('size-height').value}` : choice;
  const size = parseSize(text);
  if (size.error) {
    showMessage(capital(size.error), true);
    return null;
  }
  return { ...size, rule: Number($('rule').value) };
}

function saveSettings() {
  try {
    localStorage.setItem(SETTINGS_KEY, JSON.stringify({
      size: $('size').value, width: $('size-width').value, height: $('size-height').value, rule: $('rule').value,
      ...settings, engineColour: preferredColour,
    }));
  } catch { /* private windows may refuse storage; the settings then last as long as the page */ }
}

function loadSettings() {
  let saved = null;
  try { saved = JSON.parse(localStorage.getItem(SETTINGS_KEY) ?? 'null'); } catch { saved = null; }
  if (!saved || typeof saved !== 'object') return;
  const setSelect = (id, value) => {
    const select = $(id);
    if ([...select.options].some((o) => o.value === String(value))) select.value = String(value);
  };
  setSelect('size', saved.size);
  setSelect('rule', saved.rule);
  setSelect('engine-colour', saved.engineColour);
  setSelect('time', saved.timeMs);
  setSelect('evaluation', saved.evaluation);
  if (/^\d{1,2}$/.test(saved.width ?? '')) $('size-width').value = saved.width;
  if (/^\d{1,2}$/.test(saved.height ?? '')) $('size-height').value = saved.height;
  settings.showNumbers = saved.showNumbers === true;
  settings.showPv = saved.showPv !== false;
}

function readSettingsFromControls() {
  settings.engineColour = $('engine-colour').value;
  settings.timeMs = Number($('time').value) || 1000;
  settings.evaluation = Number($('evaluation').value) === 0 ? 0 : 1;
  settings.showNumbers = $('show-numbers').checked;
  settings.showPv = $('show-pv').checked;
  $('custom-size').hidden = $('size').value !== 'custom';
}

// ---- Save, load, share ----

function download(name, text, type) {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

function fileStamp() {
  const d = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-${two(d.getHours())}${two(d.getMinutes())}`;
}

function playerNames() {
  const c = settings.engineColour;
  const name = (colour) => (c === 'both' || c === colour ? 'Korvel' : 'Player');
  return { black: name('black'), white: name('white') };
}

function save(kind) {
  const text = kind === 'sgf'
    ? writeSgf(record, { result: result.state, ...playerNames(), date: new Date().toISOString().slice(0, 10) })
    : writeMoveList(record);
  download(`korvel-${fileStamp()}.${kind === 'sgf' ? 'sgf' : 'txt'}`, text, kind === 'sgf' ? 'application/x-go-sgf' : 'text/plain');
  // The text also goes into the box: on a phone a download is often harder to reach than a copy.
  $('load-box').hidden = false;
  $('load-text').value = text;
  showMessage(`Saved the game as ${kind === 'sgf' ? 'SGF' : 'a move list'}; the text is in the box below too.`);
}

function loadGame(made, from) {
  if (!made.ok) return showMessage(`Could not load ${from}: ${made.error}.`, true);
  const game = made.game;
  const end = outcome(game.moves(), game.width, game.height, game.rule);
  if (end.over !== null && end.over < game.length)
    return showMessage(`Could not load ${from}: ${stateText(end.state).toLowerCase()} at move ${end.over}, yet more moves follow.`, true);
  takeRecord(game);
  announcedKey = positionKey();   // a finished game that is loaded needs no fanfare
  // A loaded position is for looking at: the engine waits until told which side to play.
  setEngineColour('none');
  $('size').value = [...$('size').options].some((o) => o.value === sizeText(game.width, game.height)) ? sizeText(game.width, game.height) : 'custom';
  $('size-width').value = game.width;
  $('size-height').value = game.height;
  $('rule').value = String(game.rule);
  readSettingsFromControls();
  showMessage(`Loaded ${from}: ${game.width} × ${game.height}, ${ruleName(game.rule)}, ${game.length} moves. Choose who the engine plays to go on.`);
  update();
}

async function copyLink() {
  const url = `${location.origin}${location.pathname}${writeLink(record)}`;
  $('link-text').value = url;
  $('link-box').hidden = false;
  try {
    await navigator.clipboard.writeText(url);
    showMessage('The link to this position is copied.');
  } catch {
    $('link-text').select();
    showMessage('Copy the link from the box below.');
  }
}

// ---- Drawing ----

let renderQueued = false;
function scheduleRender() {
  // Reports can come many times a second; one drawing per frame is enough.
  if (renderQueued) return;
  renderQueued = true;
  requestAnimationFrame(() => {
    renderQueued = false;
    render();
  });
}

function update() {
  reconcile();
  render();
}

// Messages float over the foot of the board, where they are seen without moving the board;
// notes fade after a while, errors stay until the next message or a click.
let messageTimer = null;
function showMessage(text, isError = false) {
  const m = $('message');
  clearTimeout(messageTimer);
  m.textContent = text;
  m.classList.toggle('error', Boolean(text) && isError);
  m.hidden = !text;
  if (text && !isError) messageTimer = setTimeout(() => { m.hidden = true; }, 6000);
}

function statusText() {
  if (engineState === 'starting' && (!record.length || settings.engineColour === record.colourToMove())) return 'Starting the engine…';
  if (result.state !== 'playing') return stateText(result.state);
  if (opening) {
    return {
      'engine-places': 'Engine thinking…',
      'engine-chooses': 'Engine thinking…',
      'person-places': `Swap-2: place stone ${record.length + 1} of 3 (${record.colourToMove()})`,
      'person-places-two': `Swap-2: place stone ${record.length + 1} of 5 (${record.colourToMove()})`,
      'person-chooses': 'Swap-2: choose your colour',
      'person-chooses-white': 'Your move (white)',
    }[opening.stage];
  }
  if (job && !job.cancelled && job.kind === 'move') return 'Engine thinking…';
  if (analysing) return `Analysing – ${capital(record.colourToMove())} to move`;
  const c = settings.engineColour;
  const against = engineState === 'ready' && (c === 'black' || c === 'white');
  if (against && c !== record.colourToMove()) return `Your move (${record.colourToMove()})`;
  // Back in the record the engine waits, so that looking at earlier moves does not end the game.
  if (!atEnd()) return `Move ${record.length} of ${record.total} – ${capital(record.colourToMove())} to move`;
  if (against) return 'Engine thinking…';
  return `${capital(record.colourToMove())} to move`;
}

function currentLines() {
  return lines.key === positionKey() ? lines : null;
}

function boardView() {
  const key = positionKey();
  const view = {
    stones: record.moves().map(([x, y], i) => ({ x, y, colour: record.colourOfMove(i), number: i + 1 })),
    showNumbers: settings.showNumbers,
    last: record.lastMove(),
    ghosts: [],
    marks: [],
    forbidden: record.rule === 4 && forbidden.key === key ? forbidden.points : [],
    winLine: result.line,
    turn: personMayPlay() ? record.colourToMove() : null,
  };
  if (result.state !== 'playing') return view;
  const toMove = record.colourToMove();
  const ghostsOf = (pv, from) => pv.slice(from, PV_GHOSTS).map(([x, y], i) => ({ x, y, colour: (i + from) % 2 === 0 ? toMove : other(toMove), label: i + from + 1 }));
  const live = currentLines();
  if (analysing && live) {
    const all = live.search.lines();
    if (settings.showPv && all[0]) view.ghosts = ghostsOf(all[0].pv, 1);
    view.marks = all.filter((l) => l.pv.length).map((l, i) => ({ x: l.pv[0][0], y: l.pv[0][1], label: l.score.text, tone: i === 0 ? 'best' : 'other' }));
  } else if (hint?.key === key) {
    if (settings.showPv) view.ghosts = ghostsOf(hint.pv, 1);
    view.marks = [{ x: hint.move[0], y: hint.move[1], label: 'hint', tone: 'best' }];
  } else if (settings.showPv && live && job && !job.cancelled && job.searching) {
    view.ghosts = ghostsOf(live.search.best()?.pv ?? [], 0);
  }
  return view;
}

function renderThinking() {
  // The last search stays in view after the engine has played its move: what it thought of
  // the game is worth reading while the person thinks.
  const live = lines;
  const best = live.search.best();
  const searching = Boolean(job && !job.cancelled && job.searching);
  const current = lines.key === positionKey();
  $('thinking').classList.toggle('active', searching);
  $('thinking-title').textContent = analysing ? 'Analysis'
    : searching ? (job.kind === 'hint' ? 'Finding a hint…' : 'Engine thinking…')
    : hint?.key === positionKey() ? 'Hint' : best && !current ? 'Engine’s last search' : 'Engine';
  if (!best) {
    for (const id of ['depth', 'nps', 'nodes', 'search-time']) $(id).textContent = '–';
    $('score').textContent = engineState === 'ready' ? 'No search yet' : engineStateText();
    $('pv').textContent = '–';
    $('bar-fill').style.width = '50%';
    $('nbest').replaceChildren();
    return;
  }
  const toMove = live.toMove;
  const words = describeScore(best.score, toMove);
  $('depth').textContent = `${best.depth} (${best.selDepth})`;
  $('nps').textContent = speedText(best.nodesPerMs);
  $('nodes').textContent = best.nodes === null ? '–' : formatCount(best.nodes);
  $('search-time').textContent = best.timeMs === null ? '–' : `${(best.timeMs / 1000).toFixed(1)} s`;
  $('score').textContent = words.leader ? `${words.text} (${words.points} for ${words.leader})` : words.text;
  $('bar-fill').style.width = `${50 + 50 * words.bar}%`;
  $('bar').setAttribute('aria-valuenow', String(Math.round(words.bar * 100)));
  $('pv').textContent = best.pv.map(([x, y]) => squareName(x, y, record.height)).join(' ') || '–';
  const items = analysing && current ? live.search.lines() : [];
  $('nbest').replaceChildren(...items.filter((l) => l.pv.length).map((l, i) => {
    const li = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'nbest-move';
    const [x, y] = l.pv[0];
    button.textContent = squareName(x, y, record.height);
    button.title = 'Play this move';
    button.addEventListener('click', () => onChoose(x, y));
    const text = document.createElement('span');
    text.className = 'nbest-text';
    text.textContent = `${describeScore(l.score, toMove).text} · ${l.score.text} · depth ${l.depth}${l.stale ? ' (older)' : ''}`;
    const pv = document.createElement('span');
    pv.className = 'nbest-pv';
    pv.textContent = l.pv.slice(1, 8).map(([px, py]) => squareName(px, py, record.height)).join(' ');
    li.append(button, text, pv);
    if (i === 0) li.classList.add('first');
    return li;
  }));
}

function formatCount(n) {
  if (n >= 1e9) return `${(n / 1e9).toFixed(1)} G`;
  if (n >= 1e6) return `${(n / 1e6).toFixed(1)} M`;
  if (n >= 1e3) return `${Math.round(n / 1e3)} k`;
  return String(n);
}

function engineStateText() {
  return { starting: 'Starting the engine…', ready: 'Engine ready', failed: 'The engine is not running', absent: 'No engine on this page' }[engineState];
}

function renderMoveList() {
  const list = $('move-list');
  const all = record.allMoves();
  const items = [];
  for (let i = 0; i < all.length; i += 2) {
    const li = document.createElement('li');
    for (const j of [i, i + 1]) {
      if (j >= all.length) break;
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = squareName(all[j][0], all[j][1], record.height);
      b.className = `move ${record.colourOfMove(j)}${j === record.length - 1 ? ' current' : ''}${j >= record.length ? ' undone' : ''}`;
      b.title = `Go to move ${j + 1}`;
      b.addEventListener('click', () => { if (!opening) { record.goTo(j + 1); refreshResult(); update(); } });
      li.appendChild(b);
    }
    items.push(li);
  }
  list.replaceChildren(...items);
  $('move-count').textContent = record.total ? `${record.length} of ${record.total}` : '';
  // Keep the current move in view inside the list; scrollIntoView would scroll the page too.
  const current = list.querySelector('.current');
  if (current) {
    const top = current.offsetTop - list.offsetTop;
    if (top < list.scrollTop || top + current.offsetHeight > list.scrollTop + list.clientHeight)
      list.scrollTop = top - list.clientHeight / 2;
  }
}

function renderSwap2() {
  const panel = $('swap2-panel');
  panel.hidden = !opening;
  if (!opening) return;
  const text = {
    'engine-places': 'The engine places the first three stones…',
    'person-places': 'Place the first three stones (black, white, black). The engine then chooses its colour.',
    'engine-chooses': 'The engine chooses…',
    'person-chooses': 'The engine placed three stones. Take black (the engine plays white now), take white (place your white stone), or place two more stones and let the engine choose.',
    'person-places-two': 'Place a white and then a black stone; the engine then chooses its colour.',
    'person-chooses-white': 'You play white: place your stone.',
  }[opening.stage];
  $('swap2-text').textContent = text;
  $('swap2-choices').hidden = opening.stage !== 'person-chooses';
}

function render() {
  const [w, h] = [record.width, record.height];
  board.setSize(w, h);
  board.container.style.setProperty('--board-ratio', String(w / h));
  board.draw(boardView());
  $('status').textContent = statusText();
  $('status').dataset.state = result.state;
  $('engine-state').textContent = engineStateText();
  $('engine-state').dataset.state = engineState;
  $('restart-engine').hidden = engineState !== 'failed';
  $('analyse').textContent = analysing ? 'Stop' : 'Analyse';
  $('analyse').setAttribute('aria-pressed', String(analysing));
  $('analyse').disabled = engineState !== 'ready';
  $('hint').disabled = engineState !== 'ready' || result.state !== 'playing' || Boolean(opening) || analysing;
  $('engine-move').disabled = engineState !== 'ready' || result.state !== 'playing' || Boolean(opening);
  $('swap2').disabled = engineState !== 'ready';
  $('undo').disabled = !record.canUndo() || Boolean(opening);
  $('redo').disabled = !record.canRedo() || Boolean(opening);
  $('game-info').textContent = `${w} × ${h} · ${ruleName(record.rule)}`;
  $('score-note').hidden = !analysing;
  $('score-note').textContent = `Scores on the board are ${record.colourToMove()}'s, the side to move.`;
  renderThinking();
  renderMoveList();
  renderSwap2();
  announce();
}

// The end of a game is said once, in a banner over the board.
function announce() {
  const banner = $('result-banner');
  const key = positionKey();
  if (result.state === 'playing') {
    banner.hidden = true;
    return;
  }
  if (announcedKey === key && banner.hidden) return;
  announcedKey = key;
  const how = result.state === 'draw' ? 'The board is full.' : `Five in a row from ${squareName(...result.line[0], record.height)} to ${squareName(...result.line.at(-1), record.height)}.`;
  // The banner sits over the half of the board away from the winning line, which stays in view.
  const middle = result.line ? (result.line[0][1] + result.line.at(-1)[1]) / 2 : 0;
  banner.dataset.place = middle < record.height / 2 ? 'bottom' : 'top';
  $('result-title').textContent = stateText(result.state);
  $('result-text').textContent = how;
  banner.hidden = false;
}

// ---- Wiring ----

const board = new BoardView($('board'), { onChoose });

function wire() {
  const on = (id, event, fn) => $(id).addEventListener(event, fn);
  on('new-game', 'click', () => newGame());
  on('undo', 'click', undo);
  on('redo', 'click', redo);
  on('hint', 'click', askHint);
  on('analyse', 'click', toggleAnalysis);
  on('engine-move', 'click', engineMoveNow);
  on('swap2', 'click', () => startSwap2(true));
  on('swap2-self', 'click', () => startSwap2(false));
  on('swap2-black', 'click', () => swap2Choice('black'));
  on('swap2-white', 'click', () => swap2Choice('white'));
  on('swap2-two', 'click', () => swap2Choice('two'));
  on('restart-engine', 'click', restartEngine);
  on('result-close', 'click', () => { $('result-banner').hidden = true; });
  on('message', 'click', () => { $('message').hidden = true; });
  on('result-new', 'click', () => { $('result-banner').hidden = true; newGame(); });
  on('save-moves', 'click', () => save('moves'));
  on('save-sgf', 'click', () => save('sgf'));
  on('copy-link', 'click', copyLink);
  on('load', 'click', () => {
    $('load-box').hidden = !$('load-box').hidden;
    if (!$('load-box').hidden) $('load-text').focus();
  });
  on('load-apply', 'click', () => loadGame(parseAny($('load-text').value, readSizeAndRule() ?? {}), 'the text'));
  on('load-file', 'change', async (e) => {
    const file = e.target.files?.[0];
    e.target.value = '';
    if (!file) return;
    if (file.size > 1e6) return showMessage(`Could not load ${file.name}: the file is too large for a game.`, true);
    try {
      const text = await file.text();
      $('load-text').value = text;
      loadGame(parseAny(text, readSizeAndRule() ?? {}), file.name);
    } catch (err) {
      showMessage(`Could not read ${file.name}: ${err.message}`, true);
    }
  });
  for (const id of ['engine-colour', 'time', 'evaluation', 'show-numbers', 'show-pv', 'size', 'rule', 'size-width', 'size-height']) {
    on(id, 'change', () => {
      readSettingsFromControls();
      if (id === 'engine-colour') preferredColour = settings.engineColour;
      saveSettings();
      update();
    });
  }
  document.addEventListener('keydown', (e) => {
    if (e.defaultPrevented) return;   // the board has taken it already
    const t = e.target;
    const typing = t instanceof HTMLElement && (t.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(t.tagName));
    if (typing || e.altKey || e.ctrlKey || e.metaKey) return;
    if (e.key.startsWith('Arrow') || ((e.key === 'Enter' || e.key === ' ') && (t === document.body || t === board.container))) {
      if (t !== board.container) board.container.focus();
      if (board.handleKey(e)) e.preventDefault();
      return;
    }
    const actions = { u: undo, r: redo, h: askHint, a: toggleAnalysis, n: () => newGame(), m: engineMoveNow };
    const action = actions[e.key.toLowerCase()];
    if (action) {
      e.preventDefault();
      action();
    } else if (e.key === 'Escape') {
      if (analysing) toggleAnalysis();
      $('result-banner').hidden = true;
    }
  });
  window.addEventListener('hashchange', () => loadFromHash());
}

function loadFromHash() {
  if (!location.hash || location.hash === '#') return;
  loadGame(parseLink(location.hash), 'the link');
}

// Read-only views for the browser tests.
window.korvelPage = Object.freeze({
  moves: () => record.moves(),
  state: () => result.state,
  engineReady: () => engineState === 'ready',
  engineBusy: () => job !== null,
  analysing: () => analysing,
  hint: () => (hint?.key === positionKey() ? [...hint.move] : null),
  forbidden: () => (forbidden.key === positionKey() ? forbidden.points.map(([x, y]) => [x, y]) : []),
});

loadSettings();
preferredColour = $('engine-colour').value;
$('show-numbers').checked = settings.showNumbers;
$('show-pv').checked = settings.showPv;
readSettingsFromControls();
{
  const size = readSizeAndRule();
  if (size) record = new GameRecord(size.width, size.height, size.rule);
  refreshResult();
}
wire();
loadFromHash();
render();
bootEngine();
