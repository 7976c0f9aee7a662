(() => {
  const PEN = 2, LINE_GAP = 2, SPACE = 32;
  const CELL_W = geometry.cellWidth, CELL_H = geometry.cellHeight, COLUMNS = geometry.columns;
  const cellIndex = new Map(geometry.cellCodes.map((code, index) => [code, index]));
  const fonts = JSON.parse(document.getElementById("fonts").textContent);
  const main = document.querySelector("main");
  const ZOOM = Number(main.dataset.zoom);
  const input = document.getElementById("sample");
  const sortBy = document.getElementById("sort");
  const filters = Array.from(document.querySelectorAll("input.filter"));
  const shown = document.getElementById("shown");
  const cards = Array.from(document.querySelectorAll(".card"));

  const advance = (font, code) => font.advances[cellIndex.get(code)];
  const cellCodes = (text) => Array.from(text, (ch) => ch.codePointAt(0))
                                   .filter((code) => cellIndex.has(code));
  const lineWidth = (font, line) => line.reduce((width, code) => width + advance(font, code),
                                                2 * PEN);
  const isShown = (card) => getComputedStyle(card).display !== "none";

  // Splits the codes into lines at most `room` pixels wide, pens included: at
  // the last space where there is one (that space is not drawn), else within
  // the word. A line never stays empty for want of room.
  function wrapLines(font, codes, room) {
    const lines = [];
    let line = [];
    for (const code of codes) {
      while (line.length > 0 && lineWidth(font, line) + advance(font, code) > room) {
        if (code === SPACE) {
          lines.push(line);
          line = [];
          break;
        }
        const space = line.lastIndexOf(SPACE);
        lines.push(space >= 0 ? line.slice(0, space) : line);
        line = space >= 0 ? line.slice(space + 1) : [];
      }
      if (code !== SPACE || line.length > 0 || lines.length === 0) line.push(code);
    }
    lines.push(line);
    return lines;
  }

  function drawSample(card) {
    if (!isShown(card)) return;
    const font = fonts[Number(card.dataset.font)];
    const atlas = card.querySelector("img.atlas");
    const canvas = card.querySelector("canvas.sample-line");
    const room = Math.floor(canvas.parentElement.clientWidth / ZOOM);
    const lines = wrapLines(font, cellCodes(input.value), room);
    canvas.width = Math.max(...lines.map((line) => lineWidth(font, line)));
    canvas.height = 2 * PEN + lines.length * (CELL_H + LINE_GAP) - LINE_GAP;
    canvas.style.width = canvas.width * ZOOM + "px";
    canvas.style.height = canvas.height * ZOOM + "px";
    canvas.title = font.file;
    const context = canvas.getContext("2d");
    context.imageSmoothingEnabled = false;
    context.fillStyle = "#000";
    context.fillRect(0, 0, canvas.width, canvas.height);
    if (!atlas.complete || atlas.naturalWidth === 0) return;
    lines.forEach((line, row) => {
      let pen = PEN;
      for (const code of line) {
        const cell = cellIndex.get(code);
        context.drawImage(atlas, CELL_W * (cell % COLUMNS), CELL_H * Math.floor(cell / COLUMNS),
                          CELL_W, CELL_H, pen, PEN + row * (CELL_H + LINE_GAP), CELL_W, CELL_H);
        pen += advance(font, code);
      }
    });
  }

  function noteBoxes() {
    for (const element of document.querySelectorAll(".card, canvas.sample-line, img.atlas")) {
      const box = element.getBoundingClientRect();
      element.dataset.box = [box.left + window.scrollX, box.top + window.scrollY,
                             box.width, box.height].map(Math.round).join(",");
    }
  }

  // Sort orders; ties keep the listing order.
  const nameOf = (font) => font.file.slice(font.file.lastIndexOf("/") + 1);
  const ORDERS = {
    best: (a, b) => Number(b.full) - Number(a.full) || a.fringe - b.fringe,
    listing: () => 0,
    name: (a, b) => nameOf(a).localeCompare(nameOf(b), "en", {numeric: true}) ||
                    a.file.localeCompare(b.file, "en", {numeric: true}),
    fringe: (a, b) => a.fringe - b.fringe,
    coverage: (a, b) => b.maps - a.maps || a.fringe - b.fringe,
  };

  function sortCards() {
    const order = ORDERS[sortBy.value] || ORDERS.best;
    const index = (card) => Number(card.dataset.font);
    cards.slice()
        .sort((x, y) => order(fonts[index(x)], fonts[index(y)]) || index(x) - index(y))
        .forEach((card) => main.appendChild(card));
  }

  function applyFilters() {
    for (const box of filters) main.classList.toggle(box.id, box.checked);
    shown.textContent = `${cards.filter(isShown).length} of ${cards.length} shown`;
  }

  function drawAll() {
    cards.forEach(drawSample);
    noteBoxes();
  }

  // The atlas's grid lines fall between its cells.
  for (const atlas of document.querySelectorAll("img.atlas")) {
    const atlasZoom = atlas.width / (COLUMNS * CELL_W);
    atlas.style.backgroundSize = `${CELL_W * atlasZoom}px ${CELL_H * atlasZoom}px`;
  }
  input.addEventListener("input", drawAll);
  sortBy.addEventListener("change", () => {
    sortCards();
    noteBoxes();
  });
  for (const box of filters) {
    box.addEventListener("change", () => {
      applyFilters();
      drawAll();
    });
  }
  window.addEventListener("resize", drawAll);
  for (const card of cards) {
    card.querySelector("img.atlas").addEventListener("load", () => {
      drawSample(card);
      noteBoxes();
    });
  }
  // A browser may bring back the controls' state on reload: the page follows it.
  applyFilters();
  sortCards();
  // index.html#sample=... opens the page with that sample text, as if typed.
  const preset = new URLSearchParams(location.hash.slice(1)).get("sample");
  if (preset !== null) {
    input.value = preset;
    input.dispatchEvent(new Event("input"));
  } else {
    drawAll();
  }
})();
