#!/usr/bin/env python3
"""Writes the Inform 6 source of a large game on the standard library (grammar version 2,
for version 8): many routines, many verbs, and grammar lines whose tokens name parsing
routines and scope routines, the shape of the large Inform games whose listing once cost
a walk of the whole grammar for every routine.

usage: bench/large_inform_game.py OUTPUT.inf [routines] [verbs]
"""
import sys

out = sys.argv[1]
routines = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
verbs = int(sys.argv[3]) if len(sys.argv) > 3 else 140

lines = [
    'Constant Story "LARGE BENCHMARK GAME";',
    'Constant Headline "^A generated game for the zdisasm benchmark^";',
    'Include "Parser";',
    'Include "VerbLib";',
    'Object Hall "Great Hall" with description "A wide hall.", has light;',
    'Object -> Box "box" with name \'box\', has container openable;',
    '[ Initialise; location = Hall; ];',
    'Include "Grammar";',
]
# Plain routines, each with a string of its own and a little arithmetic, called in chains
# so that every one of them is reachable code.
for r in range(routines):
    callee = "Work%d(x + 1);" % (r + 1) if r + 1 < routines else "rtrue;"
    lines.append(
        '[ Work%d x y; y = x * %d + %d; if (y > %d) print "Routine %d reached a value over %d.^"; '
        'if (x == 0) %s return y; ];' % (r, r % 7 + 2, r, r * 3, r, r * 3, callee))
# A parsing routine and an action for each verb; each verb's lines name its own parsing
# routine, a shared scope routine and prepositions.
lines.append('[ SharedScope; if (scope_stage == 1) rfalse; if (scope_stage == 2) { ScopeWithin(Hall); rtrue; } ];')
for v in range(verbs):
    for p in range(4):
        lines.append('[ GramParse%d_%d; wn++; if (Work%d(0)) return GPR_PREPOSITION; return GPR_FAIL; ];'
                     % (v, p, (v * 10 + p) % routines))
    lines.append('[ Act%dSub; Work%d(1); "Done %d."; ];' % (v, (v * 10 + 5) % routines, v))
    lines.append("Verb 'verb%d' 'alias%d'" % (v, v))
    for p in range(4):
        lines.append('  * noun=GramParse%d_%d -> Act%d' % (v, p, v))
        lines.append("  * 'with' noun=GramParse%d_%d held -> Act%d" % (v, p, v))
    lines.append('  * scope=SharedScope -> Act%d' % v)
    lines.append("  * held 'on' noun -> Act%d reverse;" % v)
lines.append('[ BenchStart; Work0(0); ];')
with open(out, "w") as f:
    f.write("\n".join(lines) + "\n")
