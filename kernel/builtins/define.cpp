// Definition, binding and loading built-ins: void, quote, kwote, def, fun,
// arg, let, set, setq, ss, load and exec.
#include "kernel/builtins/Builtins.h"

#include "kernel/Channel.h"
#include "kernel/Reader.h"
#include "kernel/State.h"
#include "kernel/Symbol.h"
#include "platform/Log.h"

#include <cerrno>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// Passed to posix_spawn, so the child gets this process's environment.
extern char** environ;

namespace kest {

Cell* bi_void(Symbol* self) {
    Cell* args = formargs();
    // Takes zero forms or one form. The one form is evaluated and its value returned; with none
    // the result is nil.
    if (ispair(args) && cdr(args) != nil)
        scripterror(self, ErrWrongCount);
    return ispair(args) ? evaluate(car(args)) : nil;
}

Cell* bi_quote(Symbol* self) {
    Cell* args = formargs();
    if (!ispair(args) || cdr(args) != nil)
        scripterror(self, ErrWrongCount);
    return car(args);
}

Cell* bi_kwote(Symbol* self) {
    needcount(self, 1, 1);
    return mklist(KernelSyms.quote, argument(0), nullptr);
}

Cell* bi_def(Symbol* self) {
    Cell* args = formargs();
    // The definition is stored unevaluated. A missing definition reads as nil, since only the name
    // is checked.
    Symbol* name = needvariable(self, ispair(args) ? car(args) : nil);
    writebarrier(name);
    name->type = KFunction;
    name->a.car = second(args);
    return name;
}

Cell* bi_fun(Symbol* self) {
    Cell* args = formargs();
    if (!ispair(args) || !ispair(cdr(args)))
        scripterror(self, ErrWrongCount);
    Cell* x = second(args);
    // Returns a def form instead of defining anything. A non-nil symbol in second place, as in
    // (fun f lam (x) body), means the rest already is a definition. Otherwise the rest is wrapped,
    // so (fun f (x) body) gives (def f (lam (x) body)).
    Cell* definition = issymbol(x) && x != nil ? cdr(args) : mkcons(KernelSyms.lam, cdr(args));
    return mklist(KernelSyms.def, car(args), definition, nullptr);
}

Cell* bi_arg(Symbol* self) {
    needcount(self, 1, 1);
    const int32_t i = needint(self, argument(0));
    if (stacks.vlamframe < 0)
        scripterror(self, "outside a vlam scope");
    // The vlam frame's top slot holds the index of its first argument, so the count is the
    // difference. With first at 10 and vlamframe at 13 there are 3 arguments, and (arg 1) is slot
    // 10.
    const int first = static_cast<int>(stacks.args[stacks.vlamframe].index);
    if (i < 1 || i > stacks.vlamframe - first)
        scripterror(self, "argument outside range", argument(0));
    return stacks.args[first + i - 1].cell;
}

Cell* bi_let(Symbol* self) {
    Cell* args = formargs();
    // Builds ((lam (vars...) body...) inits...) for the evaluator to apply. A binding may be a
    // symbol, (symbol) or (symbol init), and a missing init is nil. Both lists are built in
    // reverse and then reversed back.
    Cell* bindings = ispair(args) ? car(args) : args;
    if (!islist(bindings))
        scripterror(self, "bad variable list", bindings);
    Cell* variables = nil;
    Cell* inits = nil;
    for (Cell* p = bindings; ispair(p); p = cdr(p)) {
        Cell* b = car(p);
        Cell* variable = b;
        Cell* init = nil;
        if (ispair(b)) {
            variable = car(b);
            // Rejects (x a b) and the dotted (x . a).
            if (cdr(b) != nil && (!ispair(cdr(b)) || cdr(cdr(b)) != nil))
                scripterror(self, "bad variable form", b);
            init = second(b);
        }
        if (!issymbol(variable))
            scripterror(self, "bad variable form", b);
        variables = mkcons(variable, variables);
        inits = mkcons(init, inits);
    }
    Cell* lambda = mkcons(KernelSyms.lam, mkcons(nreverse(variables), cdr(args)));
    return mkcons(lambda, nreverse(inits));
}

Cell* bi_set(Symbol* self) {
    needcount(self, 2, 2);
    Symbol* s = needvariable(self, argument(0));
    writebarrier(s);
    s->type = KVariable;
    s->a.car = argument(1);
    return argument(1);
}

Cell* bi_setq(Symbol* self) {
    Cell* args = formargs();
    if (!ispair(args))
        scripterror(self, ErrWrongCount);
    Cell* value = nil;
    // Walks name/value pairs. With an odd count, the earlier pairs are assigned before the error
    // is reported: (setq a 1 b) sets a first.
    for (Cell* p = args; ispair(p); p = cdr(cdr(p))) {
        Symbol* s = needvariable(self, car(p));
        if (!ispair(cdr(p)))
            scripterror(self, ErrWrongCount);
        s->type = KVariable;
        value = evaluate(second(p));
        writebarrier(s);
        s->a.car = value;
    }
    return value;
}

Cell* bi_ss(Symbol* self) {
    needcount(self, 0, 1);
    // The default is larger than the eval stack can hold.
    const int n = argcount() == 1 ? needint(self, argument(0)) : EvalStackSize + 1;
    return stackdump(n);
}

void loadfile(Symbol* self, Cell* name, bool echo) {
    const char* path = needtext(self, name);
    Channel* ch = openfilechan(path, ChanRead, true);
    if (ch == nullptr)
        scripterror(self, "can't open file", name);
    // Each expression is evaluated before the next one is read, so later expressions see what
    // earlier ones defined.
    for (Cell* x = readexpr(ch); x != KernelSyms.eof; x = readexpr(ch)) {
        Cell* value = evaluate(x);
        if (echo && issymbol(value)) {
            qm::Log().Append(std::string("Loaded: ") + static_cast<Symbol*>(value)->name);
            qm::Log().Append("\r\n");
        }
    }
    closechan(ch);
}

Cell* bi_load(Symbol* self) {
    needcount(self, 1, 2);
    const bool echo = argcount() == 2 && argument(1) != nil;
    Cell* what = argument(0);
    // A list names several files, loaded in order. The result is t either way.
    if (ispair(what)) {
        for (Cell* p = what; ispair(p); p = cdr(p))
            loadfile(self, car(p), echo);
    } else {
        loadfile(self, what, echo);
    }
    return KernelSyms.t;
}

void reapchildren() {
    // waitpid with WNOHANG returns 0 for a child still running, which is kept. An ended child or
    // an error drops the pid.
    std::erase_if(unwaited, [](pid_t pid) {
        int status = 0;
        pid_t got = 0;
        do
            got = waitpid(pid, &status, WNOHANG);
        while (got < 0 && errno == EINTR);
        // Reaped now, or no longer a child of ours (reaped elsewhere).
        return got != 0;
    });
}

// Any mode other than "async" waits for the program to end. The third argument onward become argv,
// so argv[0] is whatever the script passes there, not the program path. Returns -1 when the spawn
// fails, the pid for async, otherwise the exit status, or -1 for a child that did not exit
// normally.
Cell* bi_exec(Symbol* self) {
    reapchildren();
    needcount(self, 2, 128);
    const std::string mode = needtext(self, argument(0));
    const std::string program = needtext(self, argument(1));
    std::vector<std::string> texts;
    for (int i = 2; i < argcount(); ++i)
        texts.emplace_back(needtext(self, argument(i)));
    // argv points into texts, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    // The program may read what the script has written.
    flushfiles();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return mkint(-1);
    if (mode == "async") {
        unwaited.push_back(pid);
        return mkint(static_cast<int32_t>(pid));
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return mkint(-1);
    return mkint(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

} // namespace kest
