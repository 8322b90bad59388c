#!/usr/bin/env python3
"""Checks qmxdump --json output: every line one JSON object valid under the
schema, the bytes valid UTF-8, and frame numbers rising. Prints the frame
numbers, one a line, on stdout; problems on stderr with status 1.

Usage: check_json_lines.py SCHEMA OUTPUT
"""
import json
import sys

import jsonschema


def main():
    schema = json.load(open(sys.argv[1], encoding='utf-8'))
    validator = jsonschema.Draft202012Validator(schema)
    data = open(sys.argv[2], 'rb').read()
    try:
        text = data.decode('utf-8', errors='strict')
    except UnicodeDecodeError as error:
        print(f'not UTF-8: {error}', file=sys.stderr)
        return 1
    if text and not text.endswith('\n'):
        print('the last line has no end', file=sys.stderr)
        return 1
    last = 0
    for number, line in enumerate(text.splitlines(), 1):
        try:
            frame = json.loads(line)
        except json.JSONDecodeError as error:
            print(f'line {number}: {error}', file=sys.stderr)
            return 1
        problems = sorted(validator.iter_errors(frame), key=str)
        if problems:
            print(f'line {number}: {problems[0].message}', file=sys.stderr)
            return 1
        if frame['frame'] <= last:
            print(f'line {number}: frame {frame["frame"]} after {last}', file=sys.stderr)
            return 1
        last = frame['frame']
        print(last)
    return 0


if __name__ == '__main__':
    sys.exit(main())
