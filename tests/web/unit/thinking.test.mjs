import test from 'node:test';
import assert from 'node:assert/strict';
import { parseLine, parseScore, describeScore, scoreShort, speedText, SearchLines, parseCount } from '../../../web/thinking.js';

const b15 = { width: 15, height: 15 };

// Lines as the engine printed them, each with the answer that followed: a report's first
// principal-variation move is the move the engine then played, which pins down the coordinates.
const captured = [
  [{ width: 12, height: 8 }, 'MESSAGE depth 15-27 multipv 1 ev 166 n 1788k n/ms 4000 tm 447 pv d8 e8 c7 e9 e7 e6', '4,3'],
  [b15, 'MESSAGE depth 18-32 multipv 1 ev -72 n 7605k n/ms 3864 tm 1968 pv j8 f8 f9 g8', '7,9'],
  [b15, 'MESSAGE depth 5-2 ev +M1 n 19 n/ms 3 tm 5 pv h13', '2,7'],
];

test('a report\'s principal variation is read in the protocol\'s x,y', () => {
  for (const [board, line, answer] of captured) {
    const report = parseLine(line, board);
    const move = parseLine(answer, board);
    assert.equal(report.type, 'report');
    assert.equal(move.type, 'move');
    assert.deepEqual(report.pv[0], [move.x, move.y], line);
  }
  const r = parseLine(captured[0][1], captured[0][0]);
  assert.deepEqual(
    { depth: r.depth, selDepth: r.selDepth, multipv: r.multipv, nodes: r.nodes, nps: r.nodesPerMs, tm: r.timeMs, n: r.pv.length },
    { depth: 15, selDepth: 27, multipv: 1, nodes: 1788000, nps: 4000, tm: 447, n: 6 });
  assert.equal(r.score.value, 166);
  // The move words of the other form (a colour character first) and words that are no square.
  assert.deepEqual(parseLine('MESSAGE depth 3-3 ev 5 lowerbound n 1 n/ms 1 tm 1 pv Xh7 Oa0 (none) h8', b15).pv, [[7, 7], [0, 0]]);
  assert.equal(parseLine('MESSAGE depth 3-3 ev 5 upperbound n 1 n/ms 1 tm 1 pv', b15).bound, 'upper');
  assert.deepEqual(parseLine('MESSAGE depth 3-3 ev 5 pv z9 h8', b15).pv, [], 'a square off the board ends the line');
});

test('answers, forbidden points, errors and other lines', () => {
  const cases = [
    ['OK', { type: 'ok' }],
    ['7,9', { type: 'move', x: 7, y: 9 }],
    ['SWAP', { type: 'swap' }],
    ['7,7 7,10 8,0', { type: 'moves', moves: [[7, 7], [7, 10], [8, 0]] }],
    ['FORBID 07070812.', { type: 'forbid', points: [[7, 7], [8, 12]] }],
    ['FORBID .', { type: 'forbid', points: [] }],
    ['MESSAGE REALTIME BEST 8,5', { type: 'best', x: 8, y: 5 }],
    ['ERROR bad coordinates', { type: 'error', message: 'bad coordinates' }],
    ['UNKNOWN BOGUS', { type: 'error', message: 'the engine did not understand: BOGUS' }],
    ['DEBUG Row 3', { type: 'debug', text: 'Row 3' }],
    ['MESSAGE INFO MAX_THREAD_NUM 64', { type: 'message', text: 'INFO MAX_THREAD_NUM 64' }],
    ['name="Korvel", version="1.0.5"', { type: 'about', fields: { name: 'Korvel', version: '1.0.5' } }],
  ];
  for (const [line, expected] of cases) assert.deepEqual(parseLine(line, b15), expected, line);
  for (const bad of ['15,3', '3,15', 'FORBID 0707', 'FORBID 070.', '1,1 1,99']) assert.equal(parseLine(bad, b15).type, 'error', bad);
  assert.equal(parseLine('MESSAGE : BAD COMMAND YXBOARD IN SEARCH MODE', b15).type, 'error');
  const mood = parseLine('MESSAGE :-O +M5 -> -M4', b15);
  assert.deepEqual([mood.type, mood.from.mate, mood.to.mate], ['mood', 5, -4]);
  for (const junk of ['', 'MESSAGE', 'MESSAGE depth x', '\u0000\u00ff', undefined]) assert.ok(parseLine(junk, b15).type);
});

test('scores in words, the bar, from either side to move', () => {
  // [score text, side to move, words, bar sign]
  const cases = [
    ['+M1', 'black', 'Black wins in 1 move', 1],
    ['+M7', 'white', 'White wins in 4 moves', -1],
    ['-M2', 'black', 'White wins in 1 move', -1],
    ['-M8', 'white', 'Black wins in 4 moves', 1],
    ['-M0', 'black', 'White has won', -1],
    ['0', 'black', 'The game is even', 0],
    ['-39', 'white', 'The game is even', 1],
    ['100', 'white', 'White is slightly better', -1],
    ['-200', 'white', 'Black is better', 1],
    ['900', 'black', 'Black is much better', 1],
  ];
  for (const [text, side, words, sign] of cases) {
    const d = describeScore(parseScore(text), side);
    assert.equal(d.text, words, `${text} ${side}`);
    assert.equal(Math.sign(d.bar), sign, `${text} ${side}`);
    assert.ok(d.bar >= -1 && d.bar <= 1);
  }
  assert.equal(scoreShort(parseScore('-72'), 'white'), '+72');
  assert.equal(scoreShort(parseScore('+M7'), 'white'), 'W+M7');
  assert.equal(parseScore('M7'), null);
  assert.equal(speedText(3864), '3.9 M/s');
  assert.deepEqual(['19', '3550k', '11M', '2G', 'x'].map(parseCount), [19, 3550000, 11000000, 2000000000, null]);
});

test('search lines keep the newest report of each rank', () => {
  const lines = new SearchLines();
  const add = (text) => lines.add(parseLine(`MESSAGE ${text}`, b15));
  add('depth 4-6 multipv 1 ev 177 n 553 n/ms 184 tm 3 pv f7 g8');
  add('depth 4-6 multipv 2 ev 173 n 553 n/ms 184 tm 3 pv g7 g8');
  add('depth 5-7 multipv 1 ev 171 n 811 n/ms 202 tm 4 pv f7 g8');
  assert.deepEqual(lines.lines().map((l) => [l.depth, l.stale]), [[5, false], [4, true]]);
  add('depth 5-7 multipv 2 ev 147 n 811 n/ms 202 tm 4 pv g7 g8');
  assert.deepEqual(lines.lines().map((l) => [l.depth, l.stale]), [[5, false], [5, false]]);
  assert.equal(lines.best().score.value, 171);
});
