// Validates the server's API documents with independent tools, and event
// frames against the AsyncAPI document's payload schemas.
//   node check.mjs OPENAPI.json ASYNCAPI.json [FRAMES.json]
// FRAMES.json: an array of {"message": "DesignUpdated", "frame": "<frame text>"}.
// Prints one line per problem and "N passed, N failed"; exits 1 on any failure.
import { readFileSync } from 'node:fs';
import SwaggerParser from '@apidevtools/swagger-parser';
import { Parser } from '@asyncapi/parser';
import Ajv from 'ajv';

const [openapiPath, asyncapiPath, framesPath] = process.argv.slice(2);
let passed = 0;
let failed = 0;
const check = (ok, what) => {
  if (ok) passed += 1;
  else {
    failed += 1;
    console.log('FAILED: ' + what);
  }
};

try {
  await SwaggerParser.validate(JSON.parse(readFileSync(openapiPath, 'utf8')));
  check(true, 'openapi');
} catch (error) {
  check(false, 'openapi: ' + error.message);
}

const asyncText = readFileSync(asyncapiPath, 'utf8');
const { diagnostics } = await new Parser().parse(asyncText);
// Severity 0 is an error; warnings and hints are style advice.
const errors = diagnostics.filter((d) => d.severity === 0);
for (const d of errors) console.log('asyncapi: ' + d.message + ' at ' + d.path.join('/'));
check(errors.length === 0, 'asyncapi (' + errors.length + ' errors)');

if (framesPath) {
  const document = JSON.parse(asyncText);
  const ajv = new Ajv({ strict: false, allErrors: true });
  for (const [name, schema] of Object.entries(document.components.schemas)) ajv.addSchema(schema, '#/components/schemas/' + name);
  const frames = JSON.parse(readFileSync(framesPath, 'utf8'));
  for (const { message, frame, valid } of frames) {
    const payload = document.components.messages[message].payload.$ref;
    const validate = ajv.getSchema(payload);
    const ok = validate(JSON.parse(frame));
    check(ok === (valid !== false), message + ' ' + frame + (ok ? '' : ' ' + ajv.errorsText(validate.errors)));
  }
}

console.log(passed + ' passed, ' + failed + ' failed');
process.exit(failed === 0 ? 0 : 1);
