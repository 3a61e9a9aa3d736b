#!/usr/bin/env node
// Validates one binary glTF file with the Khronos validator module installed
// globally by npm, printing its error and warning counts and its error messages as one JSON line.
// Exit status: 0 when it ran (whatever it found), 2 when it could not run.
const fs = require('fs');
const path = require('path');
const { execSync } = require('child_process');

let validator;
try {
  const root = execSync('npm root -g', { encoding: 'utf8' }).trim();
  validator = require(path.join(root, 'gltf-validator'));
} catch (e) {
  console.error('gltf-validator module not found');
  process.exit(2);
}
const data = new Uint8Array(fs.readFileSync(process.argv[2]));
validator.validateBytes(data, { maxIssues: 50 }).then((report) => {
  const messages = report.issues.messages.filter((m) => m.severity === 0).map((m) => `${m.code} ${m.pointer || ''}: ${m.message}`);
  console.log(JSON.stringify({ errors: report.issues.numErrors, warnings: report.issues.numWarnings, messages }));
}).catch((e) => {
  console.error(String(e));
  process.exit(2);
});
