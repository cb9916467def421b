// List, logic, quantifier and mapping built-ins.
#include "kernel/builtins/Builtins.h"

namespace kest {

namespace {

// The argument at index i, passed through needlist, which rejects anything that is not a list.
Cell* needlistarg(Symbol* self, int i) {
    return needlist(self, argument(i));
}

// Builds a list front to back.
struct ListBuilder {
    // head stays nil until the first add, and tail is always the last pair added, so each append
    // costs one cons and no walk.
    Cell* head = nil;
    Cell* tail = nil;
    void add(Cell* value) {
        Cell* pair = mkcons(value, nil);
        if (head == nil) {
            head = pair;
        } else {
            // The tail may have survived a collection since it was added
            // (mapcar calls a function between two adds).
            writebarrier(tail);
            tail->b.cdr = pair;
        }
        tail = pair;
    }
};

// Positions count from 1, and an index of 1 or less gives the first element. For (a b c) and n =
// 2, one step reaches (b c), giving b, or (b c) itself when pair is set. A list shorter than n, or
// an empty one, gives nil.
Cell* nth(Symbol* self, bool pair) {
    needcount(self, 2, 2);
    Cell* p = needlistarg(self, 0);
    const int32_t n = needint(self, argument(1));
    for (int32_t i = 1; i < n && ispair(p); ++i)
        p = cdr(p);
    if (!ispair(p))
        return nil;
    return pair ? p : car(p);
}

// Copies the spine of the list and of every nested pair element not equal to old, so the result
// shares no pairs with the input. Atoms, the replacement itself and the final non-pair tail are
// shared.
Cell* substcopy(Cell* replacement, Cell* old, Cell* list) {
    NestingGuard guard;
    ListBuilder out;
    Cell* p = list;
    for (; ispair(p); p = cdr(p)) {
        Cell* e = car(p);
        if (equalcells(e, old))
            out.add(replacement);
        else if (ispair(e))
            out.add(substcopy(replacement, old, e));
        else
            out.add(e);
    }
    // An empty list, or a non-pair, comes back unchanged.
    if (out.head == nil)
        return p;
    // The copy ends with the original's terminator, so (a . b) keeps its b.
    writebarrier(out.tail);
    out.tail->b.cdr = p;
    return out.head;
}

// Works on the same walk as substcopy but overwrites cars. Once an element is replaced, the walk
// does not descend into the replacement.
void substinplace(Cell* replacement, Cell* old, Cell* list) {
    NestingGuard guard;
    for (Cell* p = list; ispair(p); p = cdr(p)) {
        if (equalcells(car(p), old)) {
            beforechange(p);
            p->a.car = replacement;
        } else if (ispair(car(p))) {
            substinplace(replacement, old, car(p));
        }
    }
}

// Every argument but the last must be a list, and each is checked before any pair changes, so a
// bad argument leaves nconc's lists untouched. The last argument becomes the tail as it is,
// whatever its type, and nil arguments are skipped. Example: (a), (), (b c) and d give (a b c .
// d).
Cell* concat(Symbol* self, bool inplace) {
    needcount(self, 2, ArgStackSize);
    const int n = argcount();
    for (int i = 0; i + 1 < n; ++i)
        needlistarg(self, i);
    Cell* head = nil;
    Cell* tail = nil;
    // In copy mode each list's spine is rebuilt first. In place, the given lists are linked
    // through their last pairs.
    for (int i = 0; i + 1 < n; ++i) {
        Cell* list = argument(i);
        if (list == nil)
            continue;
        if (!inplace) {
            ListBuilder copy;
            for (Cell* p = list; ispair(p); p = cdr(p))
                copy.add(car(p));
            list = copy.head;
        }
        if (head == nil) {
            head = list;
        } else {
            beforechange(tail);
            tail->b.cdr = list;
        }
        tail = lastcons(list);
    }
    // When all the lists are empty, the result is the last argument itself.
    if (head == nil)
        return argument(n - 1);
    beforechange(tail);
    tail->b.cdr = argument(n - 1);
    return head;
}

// The quantifiers' walk over a domain designator (var dom rest...): the
// body's value for every combination, stopping at the first nil (all) or
// the first true value (exist).
Cell* quantify(Symbol* self, Cell* designator, Cell* body, bool all) {
    // The designator is (var domain more...). Further designators nest, so (x (1 2) y (3 4)) runs
    // the body for x=1,y=3; x=1,y=4; x=2,y=3; x=2,y=4.
    if (!ispair(designator) || !isbindable(car(designator)) || !ispair(cdr(designator)))
        scripterror(self, ErrBadDomain);
    Symbol* variable = static_cast<Symbol*>(car(designator));
    Cell* rest = cdr(cdr(designator));
    // The domain is evaluated before the variable is bound, so it sees the variable's outer value.
    Cell* domain = evaluate(second(designator));
    bindsymbol(variable);
    if (!islist(domain))
        scripterror(self, ErrBadDomain);
    // An empty domain gives t for all and nil for exist.
    Cell* result = all ? KernelSyms.t : nil;
    for (Cell* p = domain; ispair(p); p = cdr(p)) {
        writebarrier(variable);
        variable->a.car = car(p);
        Cell* value = rest == nil ? progn(body) : quantify(self, rest, body, all);
        if (all && value == nil) {
            result = nil;
            break;
        }
        if (!all && value != nil) {
            result = value;
            break;
        }
    }
    // Drops the one binding made above, restoring the variable's outer value.
    unbindsymbols(1);
    return result;
}

// Calls the function once for each pair of the first list. The other lists' cursors advance in
// step with it.
Cell* mapping(Symbol* self, bool collect, bool tails) {
    needcount(self, 2, ArgStackSize);
    const int first = argfirst();
    const int lists = argcount() - 1;
    for (int i = 1; i <= lists; ++i)
        needlistarg(self, i);
    Cell* function = argument(0);
    Cell* firstlist = argument(1);
    // The list slots of the frame serve as cursors.
    pusharg(function);
    ListBuilder results;
    while (stacks.args[first + 1].cell != nil) {
        // Each call's arguments are pushed above the frame and marked with pushindex. Resetting
        // argtop afterwards drops them, so the frame's cursors stay at fixed slots.
        const int callfirst = stacks.argtop + 1;
        for (int i = 1; i <= lists; ++i) {
            Cell*& cursor = stacks.args[first + i].cell;
            // With tails set, the function receives the remaining list rather than its first
            // element.
            pusharg(tails ? cursor : car(cursor));
            cursor = cdr(cursor);
        }
        pushindex(callfirst);
        Cell* value = applyfn(function, nil, true);
        stacks.argtop = callfirst - 1;
        if (collect)
            results.add(value);
    }
    // Pops the function pushed before the loop.
    --stacks.argtop;
    // Without collect, the first list argument is returned.
    return collect ? results.head : firstlist;
}

} // namespace

// An empty list gives nil rather than an error, and a non-list is refused.
Cell* bi_car(Symbol* self) {
    needcount(self, 1, 1);
    Cell* list = needlistarg(self, 0);
    return list == nil ? nil : car(list);
}

Cell* bi_cdr(Symbol* self) {
    needcount(self, 1, 1);
    Cell* list = needlistarg(self, 0);
    return list == nil ? nil : cdr(list);
}

Cell* bi_nthelem(Symbol* self) {
    return nth(self, false);
}
Cell* bi_nthpair(Symbol* self) {
    return nth(self, true);
}

// Looks up the first element that is a pair whose car is key itself, compared by identity, and
// returns the rest of it. For ((a 1) (b 2)) and b, that gives (2).
Cell* bi_sublist(Symbol* self) {
    needcount(self, 2, 2);
    Cell* key = argument(1);
    for (Cell* p = needlistarg(self, 0); ispair(p); p = cdr(p))
        if (ispair(car(p)) && car(car(p)) == key)
            return cdr(car(p));
    return nil;
}

// beforechange must precede each store into an existing pair, as everywhere in this file.
Cell* bi_rplaca(Symbol* self) {
    needcount(self, 2, 2);
    Cell* pair = needpair(self, argument(0));
    beforechange(pair);
    pair->a.car = argument(1);
    return pair;
}

Cell* bi_rplacd(Symbol* self) {
    needcount(self, 2, 2);
    Cell* pair = needpair(self, argument(0));
    beforechange(pair);
    pair->b.cdr = argument(1);
    return pair;
}

Cell* bi_lastpair(Symbol* self) {
    needcount(self, 1, 1);
    return lastcons(needlistarg(self, 0));
}

Cell* bi_lastelem(Symbol* self) {
    needcount(self, 1, 1);
    Cell* last = lastcons(needlistarg(self, 0));
    return last == nil ? nil : car(last);
}

// The second argument must be a list, so cons cannot make a dotted pair.
Cell* bi_cons(Symbol* self) {
    needcount(self, 2, 2);
    return mkcons(argument(0), needlistarg(self, 1));
}

Cell* bi_list(Symbol*) {
    return stackedargs();
}

Cell* bi_length(Symbol* self) {
    needcount(self, 1, 1);
    return mkint(listlength(needlistarg(self, 0)));
}

Cell* bi_conc(Symbol* self) {
    return concat(self, false);
}
Cell* bi_nconc(Symbol* self) {
    return concat(self, true);
}

// Builds fresh pairs for the kept elements, and a dotted tail is not carried over.
Cell* bi_remove(Symbol* self) {
    needcount(self, 2, 2);
    Cell* x = argument(0);
    ListBuilder out;
    for (Cell* p = needlistarg(self, 1); ispair(p); p = cdr(p))
        if (!equalcells(x, car(p)))
            out.add(car(p));
    return out.head;
}

// Unlinks matching pairs after the first one, staying on the same pair after an unlink, so runs of
// matches all go. The first pair is only skipped, never changed. Example: (a b a c) without a
// gives (b c), and a caller still holding the old first pair sees (a b c).
Cell* bi_nremove(Symbol* self) {
    needcount(self, 2, 2);
    Cell* x = argument(0);
    Cell* list = needlistarg(self, 1);
    if (!ispair(list))
        return list;
    for (Cell* p = list; ispair(cdr(p));) {
        if (equalcells(x, car(cdr(p)))) {
            beforechange(p);
            p->b.cdr = cdr(cdr(p));
        } else {
            p = cdr(p);
        }
    }
    return equalcells(x, car(list)) ? cdr(list) : list;
}

Cell* bi_subst(Symbol* self) {
    needcount(self, 3, 3);
    return substcopy(argument(0), argument(1), needlistarg(self, 2));
}

Cell* bi_nsubst(Symbol* self) {
    needcount(self, 3, 3);
    Cell* list = needlistarg(self, 2);
    substinplace(argument(0), argument(1), list);
    return list;
}

Cell* bi_reverse(Symbol* self) {
    needcount(self, 1, 1);
    Cell* out = nil;
    for (Cell* p = needlistarg(self, 0); ispair(p); p = cdr(p))
        out = mkcons(car(p), out);
    return out;
}

Cell* bi_nreverse(Symbol* self) {
    needcount(self, 1, 1);
    return nreverse(needlistarg(self, 0));
}

// atomkey chooses the test: equalatom for atom keys, equalcells otherwise. The result is the tail
// that starts at the match.
Cell* bi_member(Symbol* self) {
    needcount(self, 2, 2);
    Cell* key = argument(0);
    const bool atom = atomkey(key);
    for (Cell* p = needlistarg(self, 1); ispair(p); p = cdr(p))
        if (atom ? equalatom(car(p), key) : equalcells(key, car(p)))
            return p;
    return nil;
}

Cell* bi_memq(Symbol* self) {
    needcount(self, 2, 2);
    for (Cell* p = needlistarg(self, 1); ispair(p); p = cdr(p))
        if (argument(0) == car(p))
            return p;
    return nil;
}

namespace {
// Two cells count as identical when they are the same cell, or when both are TRef cells with the
// same referent.
bool identical(Cell* a, Cell* b) {
    return a == b || (a->type == TRef && b->type == TRef && a->a.ref == b->a.ref);
}
} // namespace

Cell* bi_equal(Symbol* self) {
    needcount(self, 2, 2);
    return truth(equalcells(argument(0), argument(1)));
}

Cell* bi_nequal(Symbol* self) {
    needcount(self, 2, 2);
    return truth(!equalcells(argument(0), argument(1)));
}

Cell* bi_eq(Symbol* self) {
    needcount(self, 2, 2);
    return truth(identical(argument(0), argument(1)));
}

Cell* bi_neq(Symbol* self) {
    needcount(self, 2, 2);
    return truth(!identical(argument(0), argument(1)));
}

Cell* bi_atomp(Symbol* self) {
    needcount(self, 1, 1);
    // Relies on every atom type number being below TChannel.
    return truth(argument(0)->type < TChannel);
}

Cell* bi_listp(Symbol* self) {
    needcount(self, 1, 1);
    return truth(islist(argument(0)));
}

Cell* bi_pairp(Symbol* self) {
    needcount(self, 1, 1);
    return truth(ispair(argument(0)));
}

Cell* bi_null(Symbol* self) {
    needcount(self, 1, 1);
    return truth(argument(0) == nil);
}

// Forms arrive unevaluated and are evaluated in order until one gives nil. With no forms the
// result is nil, otherwise the last value.
Cell* bi_and(Symbol*) {
    Cell* value = nil;
    for (Cell* p = formargs(); ispair(p); p = cdr(p)) {
        value = evaluate(car(p));
        if (value == nil)
            return nil;
    }
    return value;
}

Cell* bi_or(Symbol*) {
    for (Cell* p = formargs(); ispair(p); p = cdr(p))
        if (Cell* value = evaluate(car(p)); value != nil)
            return value;
    return nil;
}

Cell* bi_cond(Symbol* self) {
    // A cond that is itself a prog body element may end its clause with a go
    // or return that jumps without a throw.
    // Whether this cond is such an element is only asked where a jump can be
    // made: at the last form of the chosen clause, at the depth of a prog
    // body element.
    const int depth = stacks.evaltop;
    auto element = [&] {
        return depth >= 0 && ispair(stacks.eval[depth]) && car(stacks.eval[depth]) == self &&
               cdr(stacks.eval[depth]) == formargs();
    };
    for (Cell* p = formargs(); ispair(p); p = cdr(p)) {
        // A nil clause is skipped. A clause holding only its test returns the test's value.
        Cell* clause = car(p);
        if (clause == nil)
            continue;
        if (!ispair(clause))
            scripterror(self, ErrListExpected, clause);
        Cell* value = evaluate(car(clause));
        if (value == nil)
            continue;
        for (Cell* body = cdr(clause); ispair(body); body = cdr(body)) {
            // The cheap depth test comes before element(). When tailjump yields a cell, that cell
            // is returned instead of evaluating the clause's last form.
            if (cdr(body) == nil && depth == progtail && element())
                if (Cell* jump = tailjump(car(body), depth))
                    return jump;
            value = evaluate(car(body));
        }
        return value;
    }
    return nil;
}

Cell* bi_implies(Symbol* self) {
    needcount(self, 2, 2);
    return truth(argument(0) == nil || argument(1) != nil);
}

Cell* bi_equiv(Symbol* self) {
    needcount(self, 2, 2);
    return truth((argument(0) == nil) == (argument(1) == nil));
}

// The first form is the domain designator, and the remaining forms are the body.
Cell* bi_all(Symbol* self) {
    Cell* args = formargs();
    if (!ispair(args))
        scripterror(self, ErrBadDomain);
    return quantify(self, car(args), cdr(args), true);
}

Cell* bi_exist(Symbol* self) {
    Cell* args = formargs();
    if (!ispair(args))
        scripterror(self, ErrBadDomain);
    return quantify(self, car(args), cdr(args), false);
}

// The designator is (var domain fallback). The result is the first element for which the body is
// non-nil, or the first element when there is no body. Otherwise the fallback is returned. For (x
// (1 2 3) 0), if the body first holds at x=2, the result is 2; if it never holds, the result is 0.
Cell* bi_one(Symbol* self) {
    Cell* args = formargs();
    Cell* designator = ispair(args) ? car(args) : nil;
    if (!ispair(designator) || !isbindable(car(designator)))
        scripterror(self, ErrBadDomain);
    Symbol* variable = static_cast<Symbol*>(car(designator));
    Cell* rest = cdr(designator);
    // The fallback is evaluated before binding and before the domain, whether or not it is used.
    Cell* fallback = ispair(rest) && ispair(cdr(rest)) ? evaluate(second(rest)) : nil;
    bindsymbol(variable);
    Cell* domain = ispair(rest) ? evaluate(car(rest)) : nil;
    if (!islist(domain))
        scripterror(self, ErrBadDomain);
    Cell* body = cdr(args);
    Cell* result = fallback;
    for (Cell* p = domain; ispair(p); p = cdr(p)) {
        writebarrier(variable);
        variable->a.car = car(p);
        if (body == nil || progn(body) != nil) {
            result = car(p);
            break;
        }
    }
    unbindsymbols(1);
    return result;
}

Cell* bi_mapa(Symbol* self) {
    return mapping(self, false, false);
}
Cell* bi_mapcar(Symbol* self) {
    return mapping(self, true, false);
}
Cell* bi_mapd(Symbol* self) {
    return mapping(self, false, true);
}
Cell* bi_mapcdr(Symbol* self) {
    return mapping(self, true, true);
}

} // namespace kest
