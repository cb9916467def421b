// What scripts cannot show of the evaluator and initialisation: the stacks'
// overflows as fatal errors (even inside caperr), the registry of built-ins,
// the purge after a run that redefined predefined names, vectors, the
// registration seam of the model-access built-ins, exec and exit.
#include "KernelFixture.h"

#include "kernel/builtins/Builtins.h"
#include "platform/Socket.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kest::test {
namespace {

class EvalTest : public KernelTest {
  protected:
    // Evaluates every expression of text; the last value.
    Cell* run(const std::string& text) {
        LocalChannel ch(text, ChanRead);
        Cell* last = nil;
        for (Cell* x = readexpr(ch.get()); x != KernelSyms.eof; x = readexpr(ch.get()))
            last = evaluate(x);
        return last;
    }

    // Evaluates text under caperr; the message of the fatal error that ends it.
    std::string fatalof(const std::string& text) {
        try {
            run("(caperr (progn-of " + text + "))");
        } catch (const qm::CKestException& e) {
            resetstacks();
            return e.Message();
        } catch (const qm::CIgnoreException&) {
            resetstacks();
            return prompts.asked.empty() ? "?" : prompts.asked.back();
        }
        return "";
    }
};

TEST_F(EvalTest, RunawayRecursionIsFatalEvenInsideCaperr) {
    run("(fun progn-of vlam (n) (arg n))");
    struct Case {
        const char* definition;
        const char* call;
        const char* message;
    } cases[] = {
        {"(fun deep () (car (cdr (deep))))", "(deep)", "evaluation stack overflow"},
        {"(fun wide (a b c d e f) (wide a b c d e f))", "(wide 1 2 3 4 5 6)",
         "variable stack overflow"},
        {"(fun many vlam (n) (many 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20))", "(many)",
         "argument stack overflow"},
        {"(fun nest () (catch (catch (catch (catch (nest))))))", "(nest)", "catch stack overflow"},
    };
    for (const Case& c : cases) {
        run(c.definition);
        std::string message = fatalof(c.call);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.call << ": " << message;
        EXPECT_EQ(stacks.evaltop, -1);
        EXPECT_EQ(stacks.catchtop, -1);
    }
}

// Every way a script can repeat ends under an evaluation limit, also when
// what it repeats is a plain value that evaluates no form.
TEST_F(EvalTest, EveryLoopEndsUnderTheEvaluationLimit) {
    run("(fun progn-of vlam (n) (arg n))");
    for (const char* loop :
         {"(do 2000000000 1)", "(do 2000000000 nil 'a \"s\")", "(do 2000000000 (do 2000000000 7))",
          "(prog () a (go a))", "(prog () a 1 (go a))"}) {
        setevaluationlimit(5000);
        EXPECT_NE(fatalof(loop).find("evaluation limit reached"), std::string::npos) << loop;
        setevaluationlimit(0);
        EXPECT_EQ(stacks.evaltop, -1) << loop;
    }
}

TEST_F(EvalTest, BindingsComeBackWhenAFatalErrorLeaves) {
    run("(setq x 'outer) (fun deep (x) (deep x))");
    try {
        run("(caperr (deep 'inner))");
        FAIL();
    } catch (const qm::CKestException&) {
        resetstacks();
    }
    EXPECT_EQ(printstring(run("x")), "outer");
    EXPECT_EQ(stacks.vartop, -1);
}

TEST_F(EvalTest, ErrorsOutsideCaperrAreFatal) {
    try {
        run("(car 5)");
        FAIL();
    } catch (const qm::CKestException& e) {
        EXPECT_EQ(e.Message(), "KestScript Error");
    }
    EXPECT_NE(log.Text().find("KestScript ERROR: car: list expected: 5\r\nStack Dump follows:"),
              std::string::npos);
}

TEST_F(EvalTest, EveryBuiltinIsRegisteredWithItsKind) {
    for (size_t i = 0; i < KernelBuiltinCount; ++i) {
        Symbol* s = findsym(KernelBuiltins[i].name);
        ASSERT_NE(s, nullptr) << KernelBuiltins[i].name;
        EXPECT_EQ(s->kind(), KernelBuiltins[i].kind) << s->name;
        EXPECT_EQ(s->handler, KernelBuiltins[i].handler) << s->name;
        EXPECT_EQ(s->flag, 1) << s->name;
    }
    for (const char* name : {"nil", "t", "eof", "inchan", "outchan", "errchan"})
        EXPECT_EQ(findsym(name)->kind(), KSystem) << name;
    for (const char* name : {"literal", "RezoMode"})
        EXPECT_EQ(findsym(name)->kind(), KVariable) << name;
    EXPECT_EQ(findsym("master"), sym::master);
    EXPECT_EQ(findsym("class"), sym::class_);
    EXPECT_EQ(sym::class_->kind(), KPlain);
    EXPECT_EQ(findsym("c..r"), nullptr);
    EXPECT_EQ(KernelSyms.cxr->kind(), KMarker);
}

TEST_F(EvalTest, PurgeRestoresPredefinedNames) {
    savemark();
    try {
        run("(set 'car 5) (def cdr (lam (x) x)) (fun master (x) x) (setq literal '(1 2))"
            "(setq eval 'gone) (fun mine (x) x)");
    } catch (const qm::CKestException&) {
        resetstacks();
    }
    EXPECT_EQ(sym::master->kind(), KFunction);
    closeallchans();
    purgesymbols();
    restoremark();
    EXPECT_EQ(printstring(run("(car '(1 2))")), "1");
    EXPECT_EQ(printstring(run("(cdr '(1 2))")), "(2)");
    EXPECT_EQ(printstring(run("(eval '(+ 1 2))")), "3");
    EXPECT_EQ(sym::master->kind(), KPlain);
    EXPECT_EQ(sym::master->value(), nil);
    EXPECT_EQ(KernelSyms.literal->value(), nil);
    EXPECT_EQ(findsym("mine"), nullptr);
}

TEST_F(EvalTest, Vectors) {
    Symbol* v = intern("v");
    v->kind() = KVariable;
    v->value() = mkvector(3);
    v->value()->b.elems[1] = sym::master;
    EXPECT_EQ(run("(v 1)"), sym::master);
    EXPECT_EQ(run("(v 0)"), nil);
    EXPECT_EQ(printstring(run("(caperr (v 3))")), "nil");
    EXPECT_NE(log.Text().find("eval: vector index out of range: 3"), std::string::npos);
    EXPECT_EQ(printstring(run("(caperr (v 'a))")), "nil");
    EXPECT_NE(log.Text().find("eval: bad vector index: a"), std::string::npos);
    EXPECT_EQ(printstring(run("(caperr (v 1 2))")), "nil");
    EXPECT_EQ(run("(call v 1)"), sym::master);
    EXPECT_EQ(printstring(run("(atom? v)")), "nil");
}

Cell* vxprobe(Symbol*) {
    return KernelSyms.t;
}

TEST_F(EvalTest, ModelAccessBuiltinsComeThroughTheirRegistrationStep) {
    EXPECT_EQ(findsym("VxProbe"), nullptr);
    setvxregistration([] { registerbuiltin("VxProbe", KBuiltin, vxprobe); });
    initkernel();
    setvxregistration(nullptr);
    ASSERT_NE(findsym("VxProbe"), nullptr);
    EXPECT_EQ(findsym("VxProbe")->kind(), KBuiltin);
    EXPECT_EQ(run("(VxProbe)"), KernelSyms.t);
    initkernel();
    EXPECT_EQ(findsym("VxProbe"), nullptr);
}

TEST_F(EvalTest, ExecRunsProgramsWithAnArgumentVector) {
    EXPECT_EQ(run("(exec \"wait\" \"/bin/sh\" \"sh\" \"-c\" \"exit 7\")")->a.ival, 7);
    Cell* pid = run("(exec \"async\" \"/bin/true\" \"true\")");
    ASSERT_EQ(pid->type, TInteger);
    EXPECT_GT(pid->a.ival, 0);
    int status = 0;
    waitpid(pid->a.ival, &status, 0);
}

// A child started without waiting is reaped once it has ended: by the next
// exec, or when the kernel is built afresh. Its process entry is gone then.
TEST_F(EvalTest, ExecReapsChildrenItDidNotWaitFor) {
    auto state = [](int pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        std::getline(stat, text);
        size_t close = text.rfind(')');
        return close == std::string::npos || close + 2 >= text.size() ? '-' : text[close + 2];
    };
    auto ended = [&](int pid) {
        for (int i = 0; i < 500 && state(pid) != 'Z'; ++i)
            usleep(10000);
        return state(pid) == 'Z';
    };
    for (bool byinit : {false, true}) {
        Cell* pid = run("(exec \"async\" \"/bin/true\" \"true\")");
        ASSERT_EQ(pid->type, TInteger);
        const int child = pid->a.ival;
        ASSERT_TRUE(ended(child)) << "the child did not end as a zombie to reap";
        if (byinit)
            initkernel();
        else
            EXPECT_EQ(run("(exec \"wait\" \"/bin/true\" \"true\")")->a.ival, 0);
        EXPECT_EQ(state(child), '-') << "not reaped" << (byinit ? " by initkernel" : " by exec");
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, WNOHANG), -1);
    }
}

TEST_F(EvalTest, ExitAsksFirst) {
    prompts.Script(qm::PromptAnswer::No);
    EXPECT_EQ(run("(exit 3)"), nil);
    ASSERT_FALSE(prompts.asked.empty());
    EXPECT_NE(prompts.asked.back().find(
                  "Currently-running script has issued an exit.\nDo You really want to exit "
                  "Quillmark?"),
              std::string::npos);
}

TEST_F(EvalTest, ReadTimeEvaluation) {
    EXPECT_EQ(printstring(read("#(+ 1 2)")), "3");
    EXPECT_EQ(printstring(read("`(a ,(+ 1 2) c)")), "(cons 'a (cons (+ 1 2) '(c)))");
    EXPECT_EQ(printstring(run("`(a ,(+ 1 2) @(list 4 5) c)")), "(a 3 4 5 c)");
    readtimeevaluation = false;
    EXPECT_EQ(printstring(read("#(+ 1 2)")), "(+ 1 2)");
}

// A new kernel starts with every switch the previous one may have had set
// at its default: no evaluation limit, read-time evaluation on, the whole
// block table usable.
TEST_F(EvalTest, InitKernelResetsItsSwitches) {
    readtimeevaluation = false;
    setevaluationlimit(3);
    setblocklimit(heapblocks() + 1);
    initkernel();
    EXPECT_TRUE(readtimeevaluation);
    EXPECT_FALSE(evaluationlimit.limited);
    EXPECT_EQ(printstring(read("#(+ 1 2)")), "3");
    EXPECT_EQ(printstring(run("(length (list 1 2 3 4 5 6 7 8 9))")), "9");
    for (int i = 0; i < 4000; ++i)
        mkstr(std::string(2000, 'x').c_str()); // far past the old block limit
}

} // namespace
} // namespace kest::test

namespace kest::test {
namespace {

TEST_F(EvalTest, DeeplyNestedListsAreRefusedNotOverflowed) {
    // A script can nest lists as deep as it likes; comparing, substituting
    // and printing them ends in an error, never in a machine-stack overflow.
    run("(fun nest (n) (prog ((x nil)) loop (cond ((= n 0) (return x)))"
        " (setq x (list x) n (-- n)) (go loop)))");
    for (const char* expression : {"(equal (nest 20000) (nest 20000))", "(subst 1 2 (nest 20000))",
                                   "(*subst 1 2 (nest 20000))", "(list (nest 20000))"}) {
        log.Clear();
        Cell* value = run(std::string("(caperr ") + expression + ")");
        if (std::strcmp(expression, "(list (nest 20000))") == 0) {
            ASSERT_NE(value, nil);
            EXPECT_THROW(printstring(car(value)), qm::CKestException);
            resetstacks();
            continue;
        }
        EXPECT_EQ(value, nil) << expression;
        EXPECT_NE(log.Text().find("list nested too deeply"), std::string::npos) << expression;
    }
    EXPECT_EQ(printstring(run("(equal (nest 5000) (nest 5000))")), "t");
    EXPECT_EQ(printstring(run("(length (subst 1 2 (nest 5000)))")), "1");
    std::string printed = printstring(run("(nest 5000)"));
    EXPECT_EQ(printed.size(), 5000u * 2 + 3);
}

// A run's watch stops a script that loops, and one that waits for a server
// that never answers, with the watch's reason as the kernel's fatal error;
// a new kernel has no watch.
int stopAsked = 0;
int stopAfter = 0;
const char* StopAfterSomeAsks() {
    return ++stopAsked >= stopAfter ? "stopped by the watch" : nullptr;
}

TEST_F(EvalTest, AWatchStopsALoopAndAWaitForAReply) {
    // A server that takes the connection (in its backlog) and never answers;
    // it goes after ten seconds, so that a wait the watch cannot stop ends
    // all the same (with another error).
    uint16_t port = 0;
    const int listener = qm::ListenTcp(nullptr, 0, 4, &port);
    ASSERT_GE(listener, 0);
    std::atomic<bool> done{false};
    std::thread closer([listener, &done] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        qm::CloseSocket(listener);
    });
    struct Case {
        const char* name;
        std::string script;
        int asks;
    };
    const Case cases[] = {
        {"loop", "(prog () loop (go loop))", 3},
        {"wait", "(send '(+ 1 2) (client \"127.0.0.1\" \"" + std::to_string(port) + "\"))", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stopAsked = 0;
        stopAfter = c.asks;
        setstopquery(StopAfterSomeAsks);
        const auto started = std::chrono::steady_clock::now();
        try {
            evaluate(read(c.script));
            ADD_FAILURE() << "not stopped";
        } catch (const FatalError& e) {
            EXPECT_EQ(e.Message(), "stopped by the watch");
        } catch (const qm::CKestException& e) {
            ADD_FAILURE() << "ended otherwise: " << e.Message();
        }
        resetstacks();
        EXPECT_GE(stopAsked, c.asks);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_NE(log.Text().find("FATAL ERROR: stopped by the watch"), std::string::npos);
        log.Clear();
    }
    setstopquery(StopAfterSomeAsks);
    initkernel();
    EXPECT_EQ(evaluationlimit.stop, nullptr);
    done = true;
    closer.join();
}

// The limit lets exactly its number of steps run and fails the one after: a
// form evaluated counts one step (a quote form as much as a call), a
// variable or a constant none, and each round of do one more.
TEST_F(EvalTest, TheLimitAllowsExactlyItsSteps) {
    struct Case {
        const char* script;
        uint64_t steps;
    };
    const Case cases[] = {
        {"'a", 1},
        {"(quote)", 1},
        {"(car '(a))", 2},
        {"(list 'a 'b 1 nil x)", 3},
        {"((lam (y) (car y)) '(1))", 3},
        {"(cond ((car '(nil)) 1) (t (quote b)))", 4},
        {"(do 3 'a)", 7},
    };
    run("(setq x 5)");
    auto limitreached = [this](const char* script) {
        try {
            run(script);
        } catch (const FatalError& e) {
            resetstacks();
            return e.Message() == "evaluation limit reached";
        }
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        setevaluationlimit(c.steps);
        EXPECT_FALSE(limitreached(c.script));
        if (c.steps > 1) {
            setevaluationlimit(c.steps - 1);
            EXPECT_TRUE(limitreached(c.script));
        }
        // Steps left over from one run are not carried into the next limit.
        setevaluationlimit(c.steps);
        EXPECT_FALSE(limitreached(c.script));
    }
    setevaluationlimit(0);
}

// The limit and the watch count the same steps: the watch is asked every
// StopCheckSteps steps, the limit's failing step is not counted for it, and
// a watch asked in between (by a built-in that waits) starts its count
// again from there.
TEST_F(EvalTest, TheWatchAndTheLimitShareTheirSteps) {
    struct Case {
        uint64_t limit;
        int asks;
    };
    const Case cases[] = {
        {10000, 2}, {8192, 2}, {8191, 1}, {4096, 1}, {4095, 0}, {1, 0},
    };
    auto loop = [this] {
        try {
            run("(do 2000000000 1)");
        } catch (const FatalError& e) {
            resetstacks();
            EXPECT_EQ(e.Message(), "evaluation limit reached");
            return;
        }
        ADD_FAILURE() << "the limit did not end the loop";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        stopAsked = 0;
        stopAfter = 1000000;
        setstopquery(StopAfterSomeAsks);
        setevaluationlimit(c.limit);
        loop();
        EXPECT_EQ(stopAsked, c.asks);
    }
    // 50 steps, then a built-in asks the watch: its next turn is a whole
    // StopCheckSteps later.
    stopAsked = 0;
    setstopquery(StopAfterSomeAsks);
    setevaluationlimit(0);
    run("(do 49 1)");
    checkstop();
    EXPECT_EQ(stopAsked, 1);
    setevaluationlimit(StopCheckSteps - 1);
    loop();
    EXPECT_EQ(stopAsked, 1);
    checkstop();
    setevaluationlimit(StopCheckSteps);
    loop();
    EXPECT_EQ(stopAsked, 3);
    setevaluationlimit(0);
    setstopquery(nullptr);
}

} // namespace
} // namespace kest::test
