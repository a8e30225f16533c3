// The board as SVG: grid, coordinates, stones, marks; and the player's input (mouse, touch,
// keyboard) turned into "square chosen" calls. It knows nothing of the engine or the rules:
// whatever it shows comes in through draw().
//
// Every intersection is a <g class="cell" data-x data-y> that holds its stone and marks, so a
// test or a screen reader finds a square by its coordinates; a stone also sets data-stone on it.

const SVG = 'http://www.w3.org/2000/svg';
const CELL = 10;          // viewBox units between two lines
const MARGIN = 13;        // room for the coordinates around the grid, clear of edge stones
const LABEL = 4.8;        // the coordinates' distance from the board's edge
const LETTERS = 'abcdefghijklmnopqrst';

function el(name, attributes = {}, parent = null) {
  const node = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attributes)) node.setAttribute(k, String(v));
  if (parent) parent.appendChild(node);
  return node;
}

// Star points as on the usual boards: the centre, and four points three lines in from the edges
// (two lines on small boards) where the board is large enough for them to help.
function starPoints(width, height) {
  const points = [];
  if (width % 2 === 1 && height % 2 === 1) points.push([(width - 1) / 2, (height - 1) / 2]);
  if (Math.min(width, height) >= 9) {
    const d = Math.min(width, height) >= 13 ? 3 : 2;
    for (const x of [d, width - 1 - d]) for (const y of [d, height - 1 - d]) points.push([x, y]);
  }
  return points;
}

export class BoardView {
  #svg;
  #cells = [];
  #width = 0;
  #height = 0;
  #cursor = null;     // [x, y] of the keyboard cursor, or null until the keyboard is used
  #onChoose;
  #overlay;
  #cursorMark;
  #locked = false;

  // `container`: the element that becomes the board (its id is kept, e.g. #board).
  constructor(container, { onChoose }) {
    this.#onChoose = onChoose;
    this.#svg = el('svg', { class: 'board-svg', role: 'group' });
    container.appendChild(this.#svg);
    this.container = container;
    container.tabIndex = 0;
    // Screen readers pass the arrow keys on to an application, which is what moves the cursor.
    container.setAttribute('role', 'application');
    container.setAttribute('aria-roledescription', 'Gomoku board');
    container.addEventListener('click', (e) => {
      const cell = e.target.closest?.('.cell');
      if (!cell || this.#locked) return;
      const x = Number(cell.dataset.x), y = Number(cell.dataset.y);
      this.#cursor = [x, y];
      this.#onChoose(x, y);
    });
    container.addEventListener('keydown', (e) => {
      if (this.handleKey(e)) e.preventDefault();
    });
  }

  get size() { return [this.#width, this.#height]; }

  // Rebuilds the grid for a new board size; the stones come with the next draw().
  setSize(width, height) {
    if (width === this.#width && height === this.#height) return;
    this.#width = width;
    this.#height = height;
    this.#cursor = null;
    const svg = this.#svg;
    svg.replaceChildren();
    const w = (width - 1) * CELL + 2 * MARGIN, h = (height - 1) * CELL + 2 * MARGIN;
    svg.setAttribute('viewBox', `0 0 ${w} ${h}`);
    svg.setAttribute('aria-label', `${width} by ${height} board`);
    this.container.style.setProperty('--board-aspect', `${w} / ${h}`);

    const defs = el('defs', {}, svg);
    const black = el('radialGradient', { id: 'stone-black', cx: '35%', cy: '30%', r: '70%' }, defs);
    el('stop', { offset: '0%', 'stop-color': '#6b6b6b' }, black);
    el('stop', { offset: '100%', 'stop-color': '#0b0b0b' }, black);
    const white = el('radialGradient', { id: 'stone-white', cx: '35%', cy: '30%', r: '75%' }, defs);
    el('stop', { offset: '0%', 'stop-color': '#ffffff' }, white);
    el('stop', { offset: '100%', 'stop-color': '#cfcac0' }, white);

    el('rect', { class: 'wood', x: 0, y: 0, width: w, height: h, rx: 2 }, svg);
    const px = (x) => MARGIN + x * CELL;
    const grid = el('g', { class: 'grid' }, svg);
    for (let x = 0; x < width; x++) el('line', { x1: px(x), y1: px(0), x2: px(x), y2: px(height - 1) }, grid);
    for (let y = 0; y < height; y++) el('line', { x1: px(0), y1: px(y), x2: px(width - 1), y2: px(y) }, grid);
    el('rect', { class: 'frame', x: px(0), y: px(0), width: (width - 1) * CELL, height: (height - 1) * CELL }, grid);
    for (const [x, y] of starPoints(width, height)) el('circle', { class: 'star', cx: px(x), cy: px(y), r: 1 }, grid);

    const labels = el('g', { class: 'coords', 'aria-hidden': 'true' }, svg);
    for (let x = 0; x < width; x++) {
      el('text', { x: px(x), y: h - LABEL }, labels).textContent = LETTERS[x];
      el('text', { x: px(x), y: LABEL }, labels).textContent = LETTERS[x];
    }
    for (let y = 0; y < height; y++) {
      el('text', { x: LABEL, y: px(y) }, labels).textContent = String(height - y);
      el('text', { x: w - LABEL, y: px(y) }, labels).textContent = String(height - y);
    }

    const cells = el('g', { class: 'cells' }, svg);
    this.#cells = [];
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        const g = el('g', { class: 'cell', 'data-x': x, 'data-y': y, transform: `translate(${px(x)} ${px(y)})` }, cells);
        el('rect', { class: 'hit', x: -CELL / 2, y: -CELL / 2, width: CELL, height: CELL }, g);
        el('circle', { class: 'preview', r: CELL * 0.45 }, g);
        this.#cells.push(g);
      }
    }
    this.#overlay = el('g', { class: 'overlay', 'pointer-events': 'none' }, svg);
    this.#cursorMark = el('rect', { class: 'cursor', x: -CELL / 2 + 0.6, y: -CELL / 2 + 0.6, width: CELL - 1.2, height: CELL - 1.2, rx: 1.5 }, svg);
    this.#placeCursor();
  }

  #cell(x, y) { return this.#cells[y * this.#width + x]; }

  // view: { stones: [{x, y, colour, number}], showNumbers, last: [x, y], ghosts: [{x, y, colour,
  // label}], marks: [{x, y, label, tone}], forbidden: [[x, y]], winLine: [[x, y], ...],
  // turn: 'black' | 'white' | null (the colour a click would play; null: clicks do nothing) }.
  draw(view) {
    const { stones = [], showNumbers = false, last = null, ghosts = [], marks = [], forbidden = [], winLine = null, turn = null } = view;
    this.#locked = turn === null;
    this.container.dataset.turn = turn ?? 'none';
    for (const g of this.#cells) {
      // The hit area and the hover preview stay; the rest is drawn anew.
      while (g.childNodes.length > 2) g.lastChild.remove();
      delete g.dataset.stone;
      g.classList.remove('forbidden', 'last', 'in-line');
      g.removeAttribute('aria-label');
    }
    const winning = new Set((winLine ?? []).map(([x, y]) => `${x},${y}`));
    for (const { x, y, colour, number } of stones) {
      const g = this.#cell(x, y);
      if (!g) continue;
      g.dataset.stone = colour;
      el('circle', { class: `stone ${colour}`, r: CELL * 0.46, fill: `url(#stone-${colour})` }, g);
      const isLast = last && last[0] === x && last[1] === y;
      if (isLast) g.classList.add('last');
      if (winning.has(`${x},${y}`)) g.classList.add('in-line');
      if (showNumbers && number) {
        el('text', { class: `number on-${colour}${number >= 100 ? ' small' : ''}` }, g).textContent = String(number);
      } else if (isLast) {
        el('circle', { class: `last-mark on-${colour}`, r: CELL * 0.14 }, g);
      }
      g.setAttribute('aria-label', `${LETTERS[x]}${this.#height - y} ${colour}${number ? ', move ' + number : ''}`);
    }
    for (const [x, y] of forbidden) {
      const g = this.#cell(x, y);
      if (!g || g.dataset.stone) continue;
      g.classList.add('forbidden');
      const d = CELL * 0.22;
      el('path', { class: 'forbid-mark', d: `M${-d} ${-d}L${d} ${d}M${d} ${-d}L${-d} ${d}` }, g);
      g.setAttribute('aria-label', `${LETTERS[x]}${this.#height - y} forbidden for black`);
    }
    for (const { x, y, colour, label } of ghosts) {
      const g = this.#cell(x, y);
      if (!g || g.dataset.stone) continue;
      el('circle', { class: `ghost ${colour}`, r: CELL * 0.42 }, g);
      el('text', { class: `ghost-label on-${colour}` }, g).textContent = String(label);
    }
    for (const { x, y, label, tone = 'other' } of marks) {
      const g = this.#cell(x, y);
      if (!g || g.dataset.stone) continue;
      const text = String(label ?? '');
      const wide = Math.max(CELL * 0.8, text.length * CELL * 0.27 + CELL * 0.25);
      el('rect', { class: `mark ${tone}`, x: -wide / 2, y: -CELL * 0.3, width: wide, height: CELL * 0.6, rx: CELL * 0.15 }, g);
      el('text', { class: `mark-label ${tone}` }, g).textContent = text;
    }
    this.#overlay.replaceChildren();
    if (winLine && winLine.length >= 2) {
      const px = (v) => MARGIN + v * CELL;
      const [a, b] = [winLine[0], winLine[winLine.length - 1]];
      el('line', { class: 'win-line', x1: px(a[0]), y1: px(a[1]), x2: px(b[0]), y2: px(b[1]) }, this.#overlay);
    }
  }

  // Arrow keys move the cursor (it appears at the centre the first time), Enter or Space choose
  // its square. Returns whether the key was the board's.
  handleKey(e) {
    if (e.altKey || e.ctrlKey || e.metaKey) return false;
    const steps = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    if (steps[e.key]) {
      if (!this.#cursor) {
        this.#cursor = [Math.floor(this.#width / 2), Math.floor(this.#height / 2)];
      } else {
        const [dx, dy] = steps[e.key];
        this.#cursor = [
          Math.max(0, Math.min(this.#width - 1, this.#cursor[0] + dx)),
          Math.max(0, Math.min(this.#height - 1, this.#cursor[1] + dy)),
        ];
      }
      this.#placeCursor();
      return true;
    }
    if ((e.key === 'Enter' || e.key === ' ') && this.#cursor) {
      if (!this.#locked) this.#onChoose(this.#cursor[0], this.#cursor[1]);
      return true;
    }
    return false;
  }

  #placeCursor() {
    if (!this.#cursorMark) return;
    if (!this.#cursor) {
      this.#cursorMark.setAttribute('visibility', 'hidden');
      return;
    }
    const [x, y] = this.#cursor;
    this.#cursorMark.setAttribute('visibility', 'visible');
    this.#cursorMark.setAttribute('transform', `translate(${MARGIN + x * CELL} ${MARGIN + y * CELL})`);
    const g = this.#cell(x, y);
    this.container.setAttribute('aria-label', `Board, cursor on ${LETTERS[x]}${this.#height - y}: ${g?.dataset.stone ?? 'empty'}`);
  }
}
