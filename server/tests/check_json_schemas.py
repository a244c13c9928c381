#!/usr/bin/python3
"""Checks JSON Schema documents with an independent validator (python3-jsonschema).

Usage: check_json_schemas.py SCHEMA[=VALUES] ...
Each SCHEMA file must be a valid JSON Schema; with =VALUES, the JSON file
VALUES must validate against it. Prints one line per problem and exits 1 on
any problem.
"""
import json
import sys

import jsonschema


def main(arguments):
    problems = []
    for argument in arguments:
        schema_path, _, values_path = argument.partition('=')
        try:
            with open(schema_path, encoding='utf-8') as f:
                schema = json.load(f)
            validator = jsonschema.validators.validator_for(schema)
            validator.check_schema(schema)
            if values_path:
                with open(values_path, encoding='utf-8') as f:
                    values = json.load(f)
                for error in validator(schema).iter_errors(values):
                    problems.append(f'{values_path}: {error.message}')
        except (OSError, ValueError, jsonschema.exceptions.SchemaError) as error:
            problems.append(f'{schema_path}: {error}')
    for problem in problems:
        print(problem)
    print(f'{len(arguments)} checked, {len(problems)} problems')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
