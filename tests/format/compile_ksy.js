// Compiles a .ksy description to a Python parser with the JavaScript build of the Kaitai
// Struct compiler, which has no command line of its own:
//   node compile_ksy.js TOOLS KSY OUT
// TOOLS is the folder where npm installed package.json's packages (npm ci --prefix TOOLS).
'use strict';
const fs = require('fs');
const path = require('path');

const [tools, ksyPath, out] = process.argv.slice(2);
if (out === undefined) {
  console.error('usage: node compile_ksy.js TOOLS KSY OUT');
  process.exit(2);
}
const modules = path.resolve(tools, 'node_modules');
const KaitaiStructCompiler = require(path.join(modules, 'kaitai-struct-compiler'));
const yaml = require(path.join(modules, 'js-yaml'));

const compiler = new KaitaiStructCompiler();
const ksy = yaml.load(fs.readFileSync(ksyPath, 'utf8'));
compiler.compile('python', ksy, null, false).then(
  (files) => {
    for (const [name, text] of Object.entries(files)) {
      fs.writeFileSync(path.join(out, name), text);
      console.log(`ksc ${compiler.version}: ${path.basename(ksyPath)} -> ${name}`);
    }
  },
  (error) => {
    console.error(`ksc ${compiler.version}: ${path.basename(ksyPath)}: ${error}`);
    process.exitCode = 1;
  });
