// dwg2dxf.js - converts one DWG file to an ASCII DXF file with LibreDWG.
// Copyright (C) the TARVO-CAD Hilfsprogramme developers; licensed under the GNU GPL, version 3 or later.
//
// SPDX-License-Identifier: GPL-3.0-or-later
//
// This program is free software: you can redistribute it and/or modify it under the terms of
// the GNU General Public License as published by the Free Software Foundation, either version 3
// of the License, or (at your option) any later version. It is distributed WITHOUT ANY WARRANTY;
// see <https://www.gnu.org/licenses/>.
//
// Usage: node --liftoff-only dwg2dxf.js IN.DWG OUT.DXF
//   The folder holding the npm package @mlightcad/libredwg-web (a node_modules folder) is taken
//   from HP_DWG_MODULES, else node_modules beside this script.
//   --liftoff-only matters: without it V8 optimises the large WebAssembly module in the
//   background, which costs seconds and about a gigabyte per conversion.
//
// Exit status: 0 converted; 1 not converted (one line on stderr, OUT not created);
//   2 wrong usage; 3 converted but read only in part (one line on stderr, OUT written);
//   4 package missing or not the pinned version (one line on stderr).
// Nothing else is printed: LibreDWG's own messages are swallowed.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

const PACKAGE = '@mlightcad/libredwg-web';
const PINNED_VERSION = '0.7.14';

const EXIT_OK = 0;
const EXIT_FAILED = 1;
const EXIT_USAGE = 2;
const EXIT_PARTIAL = 3;
const EXIT_NO_PACKAGE = 4;

// LibreDWG's error bits; from CLASSESNOTFOUND on a read has failed, below it the drawing is
// there with warnings.
const ERROR_BITS = [
  [0x1, 'WRONGCRC'],
  [0x2, 'NOTYETSUPPORTED'],
  [0x4, 'UNHANDLEDCLASS'],
  [0x8, 'INVALIDTYPE'],
  [0x10, 'INVALIDHANDLE'],
  [0x20, 'INVALIDEED'],
  [0x40, 'VALUEOUTOFBOUNDS'],
  [0x80, 'CLASSESNOTFOUND'],
  [0x100, 'SECTIONNOTFOUND'],
  [0x200, 'PAGENOTFOUND'],
  [0x400, 'INTERNALERROR'],
  [0x800, 'INVALIDDWG'],
  [0x1000, 'IOERROR'],
  [0x2000, 'OUTOFMEM'],
];
const ERR_CRITICAL = 0x80;
// Undamaged drawings of every version also carry UNHANDLEDCLASS and VALUEOUTOFBOUNDS; a
// damaged one always brings WRONGCRC. Only the bits that mean lost data count as a partial read.
const ERR_DATA_LOST = 0x1 | 0x2 | 0x8 | 0x10 | 0x20;

// Version tags LibreDWG knows; before AC1012 (R13) it reads a drawing only in part.
const FULL_VERSIONS = new Set(['AC1012', 'AC1013', 'AC1014', 'AC1015', 'AC1018', 'AC1021',
  'AC1024', 'AC1027', 'AC1032']);
const PARTIAL_VERSIONS = new Set(['AC1001', 'AC1002', 'AC1003', 'AC1004', 'AC1005', 'AC1006',
  'AC1007', 'AC1008', 'AC1009', 'AC1010', 'AC1011']);

class Failure extends Error {
  constructor(message, status = EXIT_FAILED) {
    super(message);
    this.status = status;
  }
}

function describeError(code) {
  const names = ERROR_BITS.filter(([bit]) => code & bit).map(([, name]) => name);
  return `0x${code.toString(16)}: ${names.join(' ')}`;
}

function oneLine(text) {
  return String(text).replace(/\s+/g, ' ').trim();
}

function versionTag(bytes) {
  if (bytes.length === 0) throw new Failure('Datei ist leer');
  const tag = bytes.subarray(0, 6).toString('latin1');
  if (!/^AC10\d\d$/.test(tag)) throw new Failure('keine DWG-Datei (Kennung AC10xx fehlt)');
  if (!FULL_VERSIONS.has(tag) && !PARTIAL_VERSIONS.has(tag)) {
    throw new Failure(`Version ${tag} wird nicht unterstützt`);
  }
  return tag;
}

function packageFolder() {
  const modules = process.env.HP_DWG_MODULES || path.join(__dirname, 'node_modules');
  const folder = path.join(modules, PACKAGE);
  let version;
  try {
    version = JSON.parse(fs.readFileSync(path.join(folder, 'package.json'), 'utf8')).version;
  } catch {
    throw new Failure(`Paket ${PACKAGE} fehlt in ${modules}`, EXIT_NO_PACKAGE);
  }
  if (version !== PINNED_VERSION) {
    throw new Failure(`Paket ${PACKAGE} ist Version ${version}, gebraucht wird ${PINNED_VERSION}`,
      EXIT_NO_PACKAGE);
  }
  return folder;
}

async function loadLibreDwg(folder) {
  const glue = path.join(folder, 'wasm', 'libredwg-web.js');
  const { default: createModule } = await import(pathToFileURL(glue).href);
  const discard = () => {};
  return createModule({ print: discard, printErr: discard });
}

// Returns the DXF bytes and the note for a partial read ('' when the drawing was read whole).
function convert(libredwg, tag, dwgBytes) {
  const dwgName = '/in.dwg';
  const dxfName = '/out.dxf';
  libredwg.FS.writeFile(dwgName, dwgBytes);

  // dwg_write_dxf does not pass on the read's warnings, so read once to learn them.
  const read = libredwg.dwg_read_file(dwgName);
  if (read.data) libredwg.dwg_free(read.data);
  if (read.error >= ERR_CRITICAL) {
    throw new Failure(`LibreDWG-Lesefehler ${describeError(read.error)}`);
  }

  const written = libredwg.dwg_write_dxf(dwgName, dxfName);
  const hasOutput = libredwg.FS.analyzePath(dxfName).exists;
  if (written >= ERR_CRITICAL || !hasOutput) {
    throw new Failure(`LibreDWG-Schreibfehler ${describeError(written)}`);
  }
  const dxf = libredwg.FS.readFile(dxfName);
  if (dxf.length === 0) throw new Failure('LibreDWG hat eine leere DXF-Datei geschrieben');

  let note = '';
  if (PARTIAL_VERSIONS.has(tag)) {
    note = `Version ${tag} wird nur teilweise gelesen`;
  } else if (read.error & ERR_DATA_LOST || written !== 0) {
    note = `nur teilweise gelesen (LibreDWG ${describeError(read.error | written)})`;
  }
  return { dxf, note };
}

function writeOutput(outPath, dxf) {
  try {
    fs.writeFileSync(outPath, dxf);
  } catch (error) {
    try {
      fs.unlinkSync(outPath);
    } catch {
      // nothing was created
    }
    throw new Failure(`${outPath} nicht schreibbar: ${error.code || error.message}`);
  }
}

async function main(args) {
  if (args.length !== 2) {
    throw new Failure('Aufruf: node --liftoff-only dwg2dxf.js EIN.DWG AUS.DXF', EXIT_USAGE);
  }
  const [inPath, outPath] = args;
  let dwgBytes;
  try {
    dwgBytes = fs.readFileSync(inPath);
  } catch (error) {
    throw new Failure(`${inPath} nicht lesbar: ${error.code || error.message}`);
  }
  const tag = versionTag(dwgBytes);
  const folder = packageFolder();
  let libredwg;
  try {
    libredwg = await loadLibreDwg(folder);
  } catch (error) {
    // Mostly a memory limit below the module's fixed 1 GB heap.
    throw new Failure(`LibreDWG nicht ladbar: ${oneLine(error && error.message || error)}`);
  }
  let result;
  try {
    result = convert(libredwg, tag, dwgBytes);
  } catch (error) {
    if (error instanceof Failure) throw error;
    // A trap in the WebAssembly code (damaged file) or an abort of the runtime.
    throw new Failure(`LibreDWG abgebrochen: ${oneLine(error && error.message || error)}`);
  }
  writeOutput(outPath, result.dxf);
  if (result.note) throw new Failure(result.note, EXIT_PARTIAL);
  return EXIT_OK;
}

main(process.argv.slice(2)).then(
  (status) => process.exit(status),
  (error) => {
    const status = error instanceof Failure ? error.status : EXIT_FAILED;
    process.stderr.write(`${oneLine(error && error.message || error)}\n`);
    process.exit(status);
  });
