#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Quorvantis
# SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
"""Prints the command of a desktop entry's action the way a desktop runs it: its Exec value
unescaped and split by the Desktop Entry rules, one argument per line ending in a NUL byte.

  desktop_action.py <file.desktop> <action name>      e.g. Pictoriva.desktop Update
"""
import sys


def string_value(raw):
    """The escapes of a string value: \\s \\n \\t \\r \\\\."""
    escapes = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
    out, i = [], 0
    while i < len(raw):
        if raw[i] == "\\" and i + 1 < len(raw) and raw[i + 1] in escapes:
            out.append(escapes[raw[i + 1]])
            i += 2
        else:
            out.append(raw[i])
            i += 1
    return "".join(out)


def exec_arguments(value):
    """Arguments of an Exec value: blanks separate, double quotes group, and inside them a
    backslash escapes " ` $ \\. A field code is dropped, "%%" is a literal "%"."""
    arguments, current, quoted, i = [], None, False, 0
    while i < len(value):
        c = value[i]
        if quoted:
            if c == "\\" and i + 1 < len(value) and value[i + 1] in '"`$\\':
                current += value[i + 1]
                i += 2
                continue
            if c == '"':
                quoted = False
            else:
                current += c
        elif c == " ":
            if current is not None:
                arguments.append(current)
                current = None
        elif c == '"':
            quoted = True
            current = current or ""
        else:
            current = (current or "") + c
        i += 1
    if quoted:
        raise SystemExit("unterminated quote in Exec")
    if current is not None:
        arguments.append(current)
    result = []
    for argument in arguments:
        if len(argument) == 2 and argument[0] == "%" and argument != "%%":
            continue
        result.append(argument.replace("%%", "%"))
    return result


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    group = "[Desktop Action %s]" % sys.argv[2]
    current_group = None
    with open(sys.argv[1], encoding="utf-8") as entry:
        for line in entry.read().splitlines():
            if line.startswith("["):
                current_group = line.strip()
            elif current_group == group and line.startswith("Exec="):
                for argument in exec_arguments(string_value(line[len("Exec="):])):
                    sys.stdout.write(argument + "\0")
                return 0
    print("no Exec in %s of %s" % (group, sys.argv[1]), file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
