#!/usr/bin/python3
"""Doxygen input filter for the library's headers: their comments are plain // comments, which
stay the source of the reference; this turns them into Doxygen's form as Doxygen reads a file.

- the comment that opens a file (before any code) describes the file;
- a line that is only a // comment documents the declaration that follows it, or all of the
  declarations that follow it up to the next blank line (the overloads of one operation, say);
- a comment after a declaration on its line ("int x;  // text") documents that declaration.
"""
import re
import sys

# Characters Doxygen would read as its commands or as HTML: the comments mean them literally.
SPECIAL = re.compile(r'([\\@<>&#$])')
WHOLE_LINE = re.compile(r'^(\s*)// ?(.*)$')
TRAILING = re.compile(r'^(\s*[^\s#}].*[;,])(\s+)// (.*)$')


def literal(text):
    return SPECIAL.sub(r'\\\1', text)


def trailing_documented(line):
    trailing = TRAILING.match(line)
    if not trailing:
        return line
    code, space, text = trailing.groups()
    return f'{code}{space}///< {literal(text)}\n'


def declaration_run(lines, start):
    """The lines from start up to a blank line or a comment, and whether they are two or more
    declarations that open no scope (so that one comment can document them as a group)."""
    end = start
    while (end < len(lines) and lines[end].strip() and not WHOLE_LINE.match(lines[end])
           and not lines[end].lstrip().startswith('}')):
        end += 1
    run = lines[start:end]
    balanced = all(line.count('{') == line.count('}') for line in run)
    # A declaration, an inline definition on one line, or a macro.
    declarations = sum(1 for line in run
                       if line.split('//')[0].rstrip().endswith((';', '}')) or line.startswith('#define'))
    return run, balanced and declarations >= 2


def filtered(lines):
    output = []
    number = 0
    opening = True  # still in the comment that opens the file
    while number < len(lines):
        line = lines[number]
        whole = WHOLE_LINE.match(line)
        if whole:
            indent, text = whole.groups()
            if opening and number == 0:
                output.append('/// @file\n')
            output.append(f'{"" if opening else indent}/// {literal(text)}\n')
            number += 1
            if not opening and number < len(lines) and not WHOLE_LINE.match(lines[number]):
                run, grouped = declaration_run(lines, number)
                if grouped:
                    output.append(f'{indent}///@{{\n')
                    output.extend(trailing_documented(code) for code in run)
                    output.append(f'{indent}///@}}\n')
                    number += len(run)
            continue
        opening = False
        output.append(trailing_documented(line))
        number += 1
    return output


with open(sys.argv[1], encoding='utf-8') as source:
    sys.stdout.writelines(filtered(source.readlines()))
