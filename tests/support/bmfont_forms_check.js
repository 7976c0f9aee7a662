// Reads the BMFont descriptors of three runs (--fnt-format text, xml and
// binary over the same fonts) with the npm registry's BMFont parsers, as a
// game or web engine loads them, and checks that every form says the same:
// every field of the XML and binary forms equals the text form's (or, where
// the text form refused the name, the other form's), and each names its atlas
// by the atlas's exact file name.
//
//   node bmfont_forms_check.js <node_modules> <text dir> <xml dir> <binary dir>
//
// Prints one line per font; exits 1 naming each difference.
"use strict";

const fs = require("fs");
const path = require("path");
const util = require("util");

const [modules, textDir, xmlDir, binaryDir] = process.argv.slice(2);
const parseAscii = require(path.join(modules, "parse-bmfont-ascii"));
const parseXml = require(path.join(modules, "parse-bmfont-xml"));
const parseBinary = require(path.join(modules, "parse-bmfont-binary"));

const problems = [];
const problem = (stem, what) => problems.push(`${JSON.stringify(stem)}: ${what}`);

// File names as their bytes: they need not be UTF-8.
function entries(dir) {
  return fs.readdirSync(dir, { encoding: "buffer" });
}

function read(dir, name) {
  const file = Buffer.concat([Buffer.from(dir + "/"), name]);
  return fs.existsSync(file) ? fs.readFileSync(file) : null;
}

// The pages block of the binary form, as bytes: the parser decodes it as UTF-8.
function binaryPageBytes(buffer) {
  for (let i = 4; i + 5 <= buffer.length; ) {
    const type = buffer.readUInt8(i);
    const size = buffer.readInt32LE(i + 1);
    if (type === 3) return buffer.subarray(i + 5, i + 5 + size - 1);
    i += 5 + size;
  }
  return null;
}

// The fields every form must share: those the text form (or the XML form) has.
function sameFields(stem, reference, other, formName) {
  for (const block of ["info", "common"]) {
    for (const [key, value] of Object.entries(reference[block])) {
      if (!util.isDeepStrictEqual(other[block][key], value)) {
        problem(stem, `${formName} ${block}.${key} is ${util.inspect(other[block][key])}, ` +
                      `not ${util.inspect(value)}`);
      }
    }
  }
  if (other.chars.length !== reference.chars.length) {
    problem(stem, `${formName} lists ${other.chars.length} chars, not ${reference.chars.length}`);
    return;
  }
  reference.chars.forEach((c, i) => {
    for (const [key, value] of Object.entries(c)) {
      if (other.chars[i][key] !== value) {
        problem(stem, `${formName} char ${c.id} ${key} is ${other.chars[i][key]}, not ${value}`);
      }
    }
  });
}

const atlases = entries(textDir).filter((name) => name.toString("latin1").endsWith(".png"));
for (const atlas of atlases) {
  const stem = atlas.subarray(0, atlas.length - 4);
  const fntName = Buffer.concat([stem, Buffer.from(".fnt")]);
  const shown = stem.toString("latin1");
  const textBytes = read(textDir, fntName);
  const xmlBytes = read(xmlDir, fntName);
  const binaryBytes = read(binaryDir, fntName);
  if (binaryBytes === null) {
    problem(shown, "no binary descriptor: the binary form carries every name");
    continue;
  }
  const binary = parseBinary(binaryBytes);
  const xml = xmlBytes === null ? null : parseXml(xmlBytes);
  // The text form has no escapes: a name holding '"' stands unquoted, which
  // engines read up to the next space but this parser cannot read at all, and
  // it turns tabs into spaces. The XML and binary forms serve such readers.
  const textReadable = !/["\t]/.test(atlas.toString("latin1"));
  const text = textBytes === null || !textReadable ? null : parseAscii(textBytes);

  // The exact atlas name: its bytes in the binary form, its text in the XML form.
  const pageBytes = binaryPageBytes(binaryBytes);
  if (pageBytes === null || !pageBytes.equals(atlas)) problem(shown, "binary names another page");
  if (binary.pages[0] !== atlas.toString("utf8")) problem(shown, "binary page reads differently");
  if (xml !== null && Buffer.compare(Buffer.from(xml.pages[0], "utf8"), atlas) !== 0) {
    problem(shown, `XML names the page ${JSON.stringify(xml.pages[0])}`);
  }
  if (text !== null && text.pages[0] !== atlas.toString("utf8")) {
    problem(shown, `text names the page ${JSON.stringify(text.pages[0])}`);
  }

  const reference = text !== null ? text : xml;
  if (reference !== null) {
    if (xml !== null && reference !== xml) sameFields(shown, reference, xml, "XML");
    sameFields(shown, reference, binary, "binary");
  }
  if (binary.chars.length < 100 || !binary.chars.some((c) => c.xadvance > 1)) {
    problem(shown, "too few characters to prove anything");
  }
  const forms = [text && "text", xml && "XML", "binary"].filter(Boolean).join(", ");
  console.log(`bmfont_forms_check: ${JSON.stringify(shown)}: ${binary.chars.length} chars ` +
              `alike in ${forms}`);
}
if (atlases.length === 0) problems.push("no atlas in " + textDir);
for (const line of problems) console.error("  " + line);
process.exit(problems.length === 0 ? 0 : 1);
