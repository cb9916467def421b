// Evaluating script text as a file of expressions: each expression read and
// evaluated in turn, with script errors caught as capeval catches them. What
// the tests, benchmarks and fuzz targets that run a script of their own
// share; the program's runners load files through their own channels.
#pragma once

#include "kernel/Channel.h"
#include "kernel/Eval.h"
#include "kernel/Init.h"
#include "kernel/Reader.h"

#include <string>

namespace kest {

// capeval's routine for a channel cell: reads and evaluates its expressions
// until the end of the channel; the last value, nil when there was none.
inline Cell* evalall(Cell* chancell) {
    Cell* last = nil;
    for (Cell* x = readexpr(chancell->a.chan); x != KernelSyms.eof; x = readexpr(chancell->a.chan))
        last = evaluate(x);
    return last;
}

// Evaluates every expression of text under capeval: nil after a script
// error, else (last value). quietForm as capeval takes it.
inline Cell* capevaltext(const std::string& text, Cell* quietForm = nil) {
    LocalChannel channel(text, ChanRead);
    return capeval(nil, quietForm, evalall, mkchan(channel.get()));
}

} // namespace kest
