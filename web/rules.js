// The end of the game: whether a move makes five under the rule, which stones form the line,
// and the draw on a full board. Forbidden points under renju are the engine's to find (it knows
// the real-three test); this module only ends the game. No DOM.
//
// Rules (0 freestyle, 1 standard, 4 renju):
//   freestyle: five or more in a row wins;
//   standard:  exactly five wins, six or more is no win (the game goes on);
//   renju:     black wins only with exactly five, white with five or more.

const DIRECTIONS = [[1, 0], [0, 1], [1, 1], [1, -1]];

// `stoneAt(x, y)` gives 'black', 'white' or null (off the board included).
function runThrough(stoneAt, x, y, dx, dy, colour) {
  const line = [[x, y]];
  for (let i = 1; stoneAt(x - i * dx, y - i * dy) === colour; i++) line.unshift([x - i * dx, y - i * dy]);
  for (let i = 1; stoneAt(x + i * dx, y + i * dy) === colour; i++) line.push([x + i * dx, y + i * dy]);
  return line;
}

// Whether a run of `length` stones of `colour` wins under `rule`.
export function runWins(length, colour, rule) {
  if (length < 5) return false;
  if (rule === 1) return length === 5;
  if (rule === 4 && colour === 'black') return length === 5;
  return true;
}

// The winning line made by the stone of `colour` at (x, y), or null. A move can make fives in
// two directions at once; the first one found is shown.
export function winningLine(stoneAt, x, y, colour, rule) {
  if (stoneAt(x, y) !== colour) return null;
  for (const [dx, dy] of DIRECTIONS) {
    const line = runThrough(stoneAt, x, y, dx, dy, colour);
    if (runWins(line.length, colour, rule)) return line;
  }
  return null;
}

// The state after the moves played: 'playing', 'black-wins', 'white-wins' or 'draw', with the
// winning line and the number of the move that ended the game. Every move is looked at, not only
// the last, so a loaded game that goes on after a five is caught (`over` < moves.length).
export function outcome(moves, width, height, rule) {
  const grid = new Map();
  const stoneAt = (x, y) => (x < 0 || y < 0 || x >= width || y >= height ? null : grid.get(y * width + x) ?? null);
  for (let i = 0; i < moves.length; i++) {
    const [x, y] = moves[i];
    const colour = i % 2 === 0 ? 'black' : 'white';
    grid.set(y * width + x, colour);
    const line = winningLine(stoneAt, x, y, colour, rule);
    if (line) return { state: `${colour}-wins`, line, over: i + 1 };
  }
  if (moves.length >= width * height) return { state: 'draw', line: null, over: moves.length };
  return { state: 'playing', line: null, over: null };
}

export function stateText(state) {
  return { 'black-wins': 'Black wins', 'white-wins': 'White wins', draw: 'Draw' }[state] ?? '';
}
