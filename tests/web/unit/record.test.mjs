import test from 'node:test';
import assert from 'node:assert/strict';
import {
  GameRecord, makeGame, parseSize, squareName, writeSgf, parseSgf, writeLink, parseLink,
  writeMoveList, parseMoveList, parseAny, movesText,
} from '../../../web/record.js';

function game(width, height, rule, moves) {
  const made = makeGame({ width, height, rule, moves });
  assert.ok(made.ok, made.error);
  return made.game;
}

test('undo and redo move through the record without losing moves', () => {
  const g = new GameRecord(15);
  assert.ok(g.play(7, 7) && g.play(8, 7) && g.play(7, 8));
  assert.equal(g.play(7, 7), false, 'occupied square');
  assert.equal(g.play(15, 0), false, 'off the board');
  assert.equal(g.play(-1, 0), false, 'off the board');
  assert.equal(g.colourToMove(), 'white');
  assert.ok(g.undo() && g.undo());
  assert.deepEqual(g.moves(), [[7, 7]]);
  assert.equal(g.stoneAt(8, 7), null, 'an undone stone leaves the board');
  assert.equal(g.total, 3);
  // Replaying the move redo would bring keeps what follows it ...
  assert.ok(g.play(8, 7));
  assert.ok(g.canRedo());
  assert.ok(g.redo());
  assert.deepEqual(g.moves(), [[7, 7], [8, 7], [7, 8]]);
  assert.equal(g.stoneAt(7, 8), 'black');
  // ... another move starts a new line.
  g.goTo(1);
  assert.ok(g.play(0, 0));
  assert.equal(g.canRedo(), false);
  assert.deepEqual(g.allMoves(), [[7, 7], [0, 0]]);
  // moves() hands out copies.
  g.moves()[0][0] = 3;
  assert.deepEqual(g.moves()[0], [7, 7]);
});

test('square names: letter for the column, number from the bottom', () => {
  assert.equal(squareName(7, 7, 15), 'h8');
  assert.equal(squareName(0, 14, 15), 'a1');
  assert.equal(squareName(19, 0, 20), 't20');
  assert.equal(squareName(0, 0, 12), 'a12');
});

// Corner and edge squares of square and rectangular boards: a swapped x/y or a width taken for
// the height shows here.
const shapes = [
  [15, 15, 0, [[7, 7], [0, 0], [14, 14], [14, 0], [0, 14], [3, 9]]],
  [20, 20, 1, [[19, 19], [0, 0], [19, 0], [0, 19], [10, 9]]],
  [12, 7, 4, [[11, 6], [0, 0], [11, 0], [0, 6], [5, 3]]],
  [5, 18, 0, [[4, 17], [0, 0], [4, 0], [0, 17], [2, 9]]],
  [9, 9, 0, []],
];

test('SGF, link and move list give back the same game', () => {
  for (const [width, height, rule, moves] of shapes) {
    const g = game(width, height, rule, moves);
    for (const [name, text, read] of [
      ['sgf', writeSgf(g, { result: 'draw' }), parseSgf],
      ['link', writeLink(g), parseLink],
      ['move list', writeMoveList(g), (t) => parseMoveList(t, { width: 15, height: 15, rule: 0 })],
    ]) {
      const back = read(text);
      assert.ok(back.ok, `${name} ${width}x${height}: ${back.error}`);
      assert.deepEqual([back.game.width, back.game.height, back.game.rule], [width, height, rule], `${name} ${text}`);
      assert.deepEqual(back.game.moves(), moves, `${name} ${text}`);
      assert.deepEqual(parseAny(text, {}).game.moves(), moves, `parseAny ${name}`);
    }
  }
});

test('SGF and link forms of a known game', () => {
  const g = game(15, 10, 4, [[7, 4], [0, 9]]);
  assert.equal(writeLink(g), '#s=15x10&r=4&m=h6a1');
  assert.match(writeSgf(g), /SZ\[15:10\]RU\[renju\][^]*;B\[he\];W\[aj\]\)/);
  assert.equal(movesText(g), 'h6 a1');
});

test('SGF reading: the main line, escapes, old long names, other applications\' extras', () => {
  const sgf = '(;FF[4]GM[4]SZ[15]C[a comment \\] with ( and ;]PB[x]\n;B[hh]C[x]\n(;W[ii];B[jj])(;W[aa]))';
  const read = parseSgf(sgf);
  assert.ok(read.ok, read.error);
  assert.deepEqual(read.game.moves(), [[7, 7], [8, 8], [9, 9]]);
  const old = parseSgf('(;GaMe[4]SiZe[9];Black[ee];White[ff])');
  assert.ok(old.ok, old.error);
  assert.deepEqual(old.game.moves(), [[4, 4], [5, 5]]);
  // No SZ: 15 x 15; no RU: freestyle.
  const bare = parseSgf('(;B[oo])');
  assert.deepEqual([bare.game.width, bare.game.rule, bare.game.moves()], [15, 0, [[14, 14]]]);
});

const damaged = {
  sgf: [
    '', 'hello', '(', '(;', '(;B[hh]', '(;C[never closed', '(;GM[1]SZ[19])', '(;SZ[30])', '(;SZ[4])',
    '(;SZ[15:21])', '(;SZ[abc])', '(;B[hh];B[ii])', '(;W[hh])', '(;B[hh];W[hh])', '(;B[zz])', '(;B[])',
    '(;B[h])', '(;SZ[9];B[jj])', '(;AB[aa][bb])', '(;RU[go])', '(B[hh])', '(;[aa])', '(;B[hh]#)',
    '('.repeat(100000), `(;${';B[aa]'.repeat(30000)})`,
  ],
  link: [
    '#s=15&m=h8h8', '#s=99', '#s=15&r=2', '#s=15&r=', '#s=15&m=z1', '#s=15&m=h16', '#s=15&m=h0',
    '#s=15&m=h8%', '#s=15&m=h8%E0%A4%A', '#s=15&x=1', '#s=15&s=15', '#s', '#s=15x', '#s=15&m=h8-i9',
    '#s=15&m=88', '#s=1e1', '#s=0x15', '#s=15&r=0x1', '#' + 'm=h8'.padEnd(300000, 'i9'),
  ],
  moves: ['h8 h8', 'h8 zz', 'h8 x99', 'h8 i', '# size 30\nh8', '# rule go\nh8', '1.. h8 ?', 'p1'],
};

test('damaged SGF, links and move lists get an error message, never an exception', () => {
  for (const [kind, read] of [['sgf', parseSgf], ['link', parseLink], ['moves', (t) => parseMoveList(t)]]) {
    for (const text of damaged[kind]) {
      const result = read(text);
      assert.equal(result.ok, false, `${kind} ${JSON.stringify(text.slice(0, 40))} was accepted`);
      assert.equal(typeof result.error, 'string');
      assert.ok(result.error.length > 0 && result.error.length < 200, result.error);
    }
  }
  for (const junk of [undefined, null, 42, {}, []]) {
    for (const read of [parseSgf, parseLink, parseMoveList, parseAny]) assert.equal(read(junk).ok, false);
  }
});

test('random bytes never make a reader throw', () => {
  // A fixed generator, so that a failure can be repeated.
  let seed = 12345;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const alphabet = '();[]\\:&=#%smrBWSZGhi0123456789ab x\n\u00e9\u0000';
  for (let n = 0; n < 3000; n++) {
    let text = '';
    const length = Math.floor(next() * 40);
    for (let i = 0; i < length; i++) text += alphabet[Math.floor(next() * alphabet.length)];
    for (const read of [parseSgf, parseLink, parseMoveList, parseAny]) {
      const result = read(text);
      assert.equal(typeof result.ok, 'boolean', text);
      if (!result.ok) assert.equal(typeof result.error, 'string', text);
    }
  }
});

test('move lists: numbering, commas, compact form, size and rule from the header', () => {
  const read = parseMoveList('1. h8 i9, 2. j10\n3.k11', { width: 15, height: 15, rule: 0 });
  assert.ok(read.ok, read.error);
  assert.deepEqual(read.game.moves(), [[7, 7], [8, 6], [9, 5], [10, 4]]);
  assert.deepEqual(parseMoveList('h8i9j10').game.moves(), [[7, 7], [8, 6], [9, 5]]);
  const header = parseMoveList('# Korvel game, size 10x6, rule standard\nj6', { width: 15 });
  assert.deepEqual([header.game.width, header.game.height, header.game.rule, header.game.moves()], [10, 6, 1, [[9, 0]]]);
  assert.deepEqual(parseMoveList('', { width: 7, height: 9, rule: 4 }).game.moves(), []);
});

test('board sizes', () => {
  assert.deepEqual(parseSize('15'), { width: 15, height: 15 });
  assert.deepEqual(parseSize(' 15x12 '), { width: 15, height: 12 });
  assert.deepEqual(parseSize('20:5'), { width: 20, height: 5 });
  for (const bad of ['4', '21', '15x4', 'x', '', '15x12x3', '-5']) assert.ok(parseSize(bad).error, bad);
});
