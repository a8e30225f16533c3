import test from 'node:test';
import assert from 'node:assert/strict';
import { outcome, winningLine, runWins } from '../../../web/rules.js';

// Moves that put the black stones `blacks` and white stones `whites` on the board in turn, the
// last of `blacks` (or `whites`) played last, so the test decides which stone ends the game.
function alternate(blacks, whites) {
  const moves = [];
  for (let i = 0; i < Math.max(blacks.length, whites.length); i++) {
    if (i < blacks.length) moves.push(blacks[i]);
    if (i < whites.length) moves.push(whites[i]);
  }
  return moves;
}

// Stones far from the action for the side that only has to keep the turns going.
const filler = [[0, 14], [2, 14], [4, 14], [6, 14], [8, 14], [10, 14], [12, 14]];

function row(x0, y0, dx, dy, n) {
  return Array.from({ length: n }, (_, i) => [x0 + i * dx, y0 + i * dy]);
}

test('five, six and the rules', () => {
  // [rule, colour, run length, wins]
  const cases = [
    [0, 'black', 5, true], [0, 'black', 6, true], [0, 'white', 5, true], [0, 'white', 7, true],
    [1, 'black', 5, true], [1, 'black', 6, false], [1, 'white', 5, true], [1, 'white', 6, false],
    [4, 'black', 5, true], [4, 'black', 6, false], [4, 'white', 5, true], [4, 'white', 6, true],
    [0, 'black', 4, false], [4, 'white', 4, false],
  ];
  for (const [rule, colour, length, wins] of cases) {
    // The run is built with its middle stone played last, so both sides of the line count.
    const run = row(2, 3, 1, 1, length);
    const middle = Math.floor(length / 2);
    const order = [...run.slice(0, middle), ...run.slice(middle + 1), run[middle]];
    const mine = order, theirs = filler.slice(0, colour === 'black' ? length - 1 : length);
    const moves = colour === 'black' ? alternate(mine, theirs) : alternate(theirs, mine);
    const result = outcome(moves, 15, 15, rule);
    const label = `rule ${rule} ${colour} ${length}`;
    assert.equal(runWins(length, colour, rule), wins, label);
    assert.equal(result.state, wins ? `${colour}-wins` : 'playing', label);
    if (wins) {
      assert.deepEqual([...result.line].sort(), [...run].sort(), label);
      assert.equal(result.over, moves.length, label);
    }
  }
});

test('fives in every direction, at the edges', () => {
  for (const run of [row(10, 0, 1, 0, 5), row(14, 10, 0, 1, 5), row(0, 0, 1, 1, 5), row(10, 8, 1, -1, 5)]) {
    const moves = alternate(run, filler.slice(0, 4));
    const result = outcome(moves, 15, 15, 0);
    assert.equal(result.state, 'black-wins', JSON.stringify(run));
    assert.equal(result.line.length, 5);
  }
  // Five stones split over a line do not win: the line must be unbroken.
  const broken = [[0, 5], [1, 5], [2, 5], [4, 5], [5, 5]];
  assert.equal(outcome(alternate(broken, filler.slice(0, 4)), 15, 15, 0).state, 'playing');
});

test('a full board without five is a draw; a game going on after a five is seen', () => {
  const picture = ['BBWWB', 'WWBBW', 'BBWWB', 'WWBBW', 'BBWWB'];
  const blacks = [], whites = [];
  picture.forEach((line, y) => [...line].forEach((c, x) => (c === 'B' ? blacks : whites).push([x, y])));
  const full = outcome(alternate(blacks, whites), 5, 5, 0);
  assert.deepEqual([full.state, full.line], ['draw', null]);
  assert.equal(outcome(alternate(blacks, whites).slice(0, 24), 5, 5, 0).state, 'playing');

  const five = row(0, 0, 1, 0, 5);
  const moves = [...alternate(five, filler.slice(0, 4)), [9, 9], [10, 10]];
  const result = outcome(moves, 15, 15, 0);
  assert.deepEqual([result.state, result.over], ['black-wins', 9]);
});

test('winningLine asks only about the stone that was played', () => {
  const stones = new Map([[0, 'white'], [1, 'white'], [2, 'white'], [3, 'white'], [4, 'white']]);
  const stoneAt = (x, y) => (y === 0 ? stones.get(x) ?? null : null);
  assert.equal(winningLine(stoneAt, 2, 0, 'black', 0), null);
  assert.equal(winningLine(stoneAt, 2, 0, 'white', 0).length, 5);
});
