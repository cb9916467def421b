// Control built-ins: eval, call, apply, catch, throw, caperr, error,
// toplevel, reset, exit, prog, go, return and do.
#include "kernel/builtins/Builtins.h"

#include "kernel/State.h"
#include "kernel/Symbol.h"
#include "platform/Prompt.h"

#include <cstdlib>

namespace kest {

// Declared ahead so that tailjump, defined before them, can recognise a go or return form by
// comparing a symbol's handler with these functions.
Cell* bi_go(Symbol* self);
Cell* bi_return(Symbol* self);

namespace {

// The rest of a prog body from position: its lists evaluated in order, its
// atoms (labels) skipped. Returns the go tag after a go made without a
// throw, the return tag after such a return, else nil.
Cell* runbody(Cell* position) {
    // Puts progtail back when runbody returns, so the depth of an enclosing prog body element is
    // in force again.
    struct TailGuard {
        int saved = progtail;
        ~TailGuard() { progtail = saved; }
    } guard;
    for (Cell* p = position; ispair(p); p = cdr(p)) {
        Cell* element = car(p);
        if (!ispair(element))
            continue;
        // The depth the element is evaluated at, one above the current top of the eval stack.
        // tailjump acts only at this exact depth, so a go or return met deeper inside the element
        // is not taken as a jump from this body.
        const int depth = stacks.evaltop + 1;
        progtail = depth;
        if (Cell* jump = tailjump(element, depth))
            return jump;
        Cell* value = evaluate(element);
        // A tail jump taken within the element, such as in the last form of a chosen cond clause,
        // comes back as the tag itself and is passed up to runprog.
        if (value == KernelSyms.gotag || value == KernelSyms.returntag)
            return value;
    }
    return nil;
}

// A prog body under the go tag: a go restarts it after its label.
Cell* runprog(Cell* body) {
    Cell* position = body;
    for (;;) {
        // A thrown go and a go made without a throw both end up as gotag here: the first is caught
        // by catchtag, the second is returned by runbody.
        Cell* result = catchtag(nullptr, KernelSyms.gotag, runbody, position);
        // A return made without a throw leaves its value in pendingreturn. A thrown return is
        // caught instead by bi_prog's catchtag around this loop.
        if (result == KernelSyms.returntag)
            return pendingreturn;
        if (result != KernelSyms.gotag)
            return nil;
        // The label is searched from the start of the body on each go, so a jump may go backward
        // or forward. Labels are compared by identity, and with duplicate labels the first one
        // wins.
        Cell* p = body;
        while (ispair(p) && car(p) != KernelSyms.golabel)
            p = cdr(p);
        if (!ispair(p))
            scripterror(KernelSyms.go, "no such label", KernelSyms.golabel);
        position = cdr(p);
    }
}

// Matches by handler and kind rather than by name, so any special or KBuiltinN symbol whose
// handler is bi_go or bi_return counts.
bool isbuiltin(Cell* head, Handler handler) {
    return issymbol(head) && (head->type == KSpecial || head->type == KBuiltinN) &&
           static_cast<Symbol*>(head)->handler == handler;
}

} // namespace

Cell* tailjump(Cell* form, int elementDepth) {
    if (elementDepth != progtail)
        return nullptr;
    if (!ispair(form))
        return nullptr;
    Cell* head = car(form);
    Cell* args = cdr(form);
    if (isbuiltin(head, bi_go) && ispair(args)) {
        // The jump counts as a step, like the evaluation it replaces.
        countstep();
        KernelSyms.golabel = car(args);
        return KernelSyms.gotag;
    }
    // Only a return with zero or one argument is taken here. Any other return is evaluated
    // normally, and bi_return's count check then reports it.
    if (isbuiltin(head, bi_return) && (args == nil || (ispair(args) && cdr(args) == nil))) {
        countstep();
        // No evaluator has run the arguments, so the value is evaluated here.
        pendingreturn = args == nil ? nil : evaluate(car(args));
        return KernelSyms.returntag;
    }
    return nullptr;
}

namespace {

// One or two forms: a pair whose cdr's cdr is nil.
bool oneortwo(Cell* args) {
    // (a) and (a b) pass, (a b c) fails; for (a) the second form is nil.
    return ispair(args) && islist(cdr(args)) && cdr(cdr(args)) == nil;
}

} // namespace

Cell* bi_eval(Symbol* self) {
    needcount(self, 1, 1);
    return evaluate(argument(0));
}

Cell* bi_call(Symbol* self) {
    needcount(self, 1, ArgStackSize);
    Cell* function = argument(0);
    // The frame's top slot holds the index of its first argument. Moving that index up by one
    // drops the function, so applyfn sees only the rest: (call f 1 2) applies f to 1 and 2. The
    // index is put back afterwards.
    ArgSlot& top = stacks.args[stacks.argtop];
    ++top.index;
    Cell* value = applyfn(function, nil, true);
    --stacks.args[stacks.argtop].index;
    return value;
}

Cell* bi_apply(Symbol* self) {
    needcount(self, 2, 2);
    Cell* function = argument(0);
    Cell* list = needlist(self, argument(1));
    // The list's elements become a new frame above this call's frame, closed by its index slot.
    // Resetting argtop afterwards drops that frame.
    const int first = stacks.argtop + 1;
    for (Cell* p = list; ispair(p); p = cdr(p))
        pusharg(car(p));
    pushindex(first);
    Cell* value = applyfn(function, nil, true);
    stacks.argtop = first - 1;
    return value;
}

Cell* bi_catch(Symbol* self) {
    Cell* args = formargs();
    if (!oneortwo(args))
        scripterror(self, ErrWrongCount);
    // Only the tag is evaluated here; the first form goes to catchtag unevaluated. With one form
    // the tag is nil.
    Cell* tag = evaluate(second(args));
    return catchtag(car(args), tag);
}

Cell* bi_throw(Symbol* self) {
    needcount(self, 1, 2);
    // The value is the first argument; the tag is the second, or nil when it is absent.
    throwto(argument(0), argcount() == 2 ? argument(1) : nil);
}

Cell* bi_caperr(Symbol* self) {
    Cell* args = formargs();
    if (!oneortwo(args))
        scripterror(self, ErrWrongCount);
    return capeval(car(args), second(args));
}

Cell* bi_error(Symbol* self) {
    needcount(self, 2, 3);
    const char* message = needtext(self, argument(1));
    // The first argument becomes the form that the error reports.
    scripterror(argument(0), message, argcount() == 3 ? argument(2) : nullptr);
}

Cell* bi_toplevel(Symbol*) {
    return nil;
}

Cell* bi_reset(Symbol*) {
    return nil;
}

// With no argument the status is 0. Answering No lets the script go on, with nil as the value.
Cell* bi_exit(Symbol* self) {
    needcount(self, 0, 1);
    const int status = argcount() == 1 ? needint(self, argument(0)) : 0;
    qm::PromptAnswer answer = qm::MessageBox(
        "Currently-running script has issued an exit.\nDo You really want to exit Quillmark?",
        qm::PromptIcon::Question, qm::PromptButtons::YesNo);
    if (answer == qm::PromptAnswer::Yes)
        std::exit(status);
    return nil;
}

Cell* bi_prog(Symbol* self) {
    Cell* args = formargs();
    if (args == nil)
        scripterror(self, "bad variable list");
    Cell* variables = car(args);
    if (!islist(variables))
        scripterror(self, "bad variable list", variables);
    int bound = 0;
    for (Cell* p = variables; ispair(p); p = cdr(p)) {
        Cell* v = car(p);
        // A bare symbol is bound with the value nil. A (symbol init) pair is bound before its init
        // is evaluated, and pairs are handled in order, so each init sees the variables bound
        // before it.
        if (isbindable(v)) {
            bindsymbol(static_cast<Symbol*>(v));
            ++bound;
            v->a.car = nil;
            continue;
        }
        if (!ispair(v))
            scripterror(self, ErrBadVariable, v);
        if (!isbindable(car(v)))
            scripterror(self, ErrBadVariable, car(v));
        Symbol* s = static_cast<Symbol*>(car(v));
        bindsymbol(s);
        ++bound;
        Cell* value = evaluate(second(v));
        writebarrier(s);
        s->a.car = value;
    }
    // Catches a thrown return. runprog itself hands back the value of a return made without a
    // throw.
    Cell* value = catchtag(nullptr, KernelSyms.returntag, runprog, cdr(args));
    unbindsymbols(bound);
    return value;
}

Cell* bi_go(Symbol* self) {
    Cell* args = formargs();
    if (!ispair(args))
        scripterror(self, "label required");
    // runprog reads this label once the go tag has been caught.
    KernelSyms.golabel = car(args);
    throwto(KernelSyms.gotag, KernelSyms.gotag);
}

Cell* bi_return(Symbol* self) {
    needcount(self, 0, 1);
    // Throws the value, or nil, to the return tag that bi_prog catches.
    throwto(argcount() == 1 ? argument(0) : nil, KernelSyms.returntag);
}

Cell* bi_do(Symbol* self) {
    Cell* args = formargs();
    if (!ispair(args) || !ispair(cdr(args)))
        scripterror(self, ErrWrongCount);
    // When n is zero or negative the body never runs and the result is nil.
    const int32_t n = needint(self, evaluate(car(args)));
    Cell* value = nil;
    // Each round counts as a step of its own: a body of plain values
    // evaluates no form, and a run under a limit must still end.
    for (int32_t i = 0; i < n; ++i) {
        countstep();
        value = progn(cdr(args));
    }
    return value;
}

} // namespace kest
