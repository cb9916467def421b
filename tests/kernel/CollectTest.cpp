// The collector of a script run: what a run no longer reaches is given out
// again, and everything it still reaches stays, wherever it is held.
#include "KernelFixture.h"
#include "kernel/Errors.h"
#include "kernel/EvalText.h"
#include "kernel/Mark.h"
#include "kernel/State.h"

#include <string>

namespace kest::test {
namespace {

// A run's mark with collecting on, as the program's runner takes it; the
// stress setting collects at every n-th safe point.
class CollectTest : public KernelTest {
  protected:
    ~CollectTest() override {
        setcollectevery(0);
        collectend();
        closeallchans();
        purgesymbols();
        restoremark();
        setheaplimit(0);
    }

    void begin(unsigned every) {
        savemark();
        collectbegin();
        // After collectbegin, which reads QM_KEST_COLLECT_EVERY.
        setcollectevery(every);
    }

    // The printed value of the last expression of text, or "error: " and
    // the log.
    std::string eval(const std::string& text) {
        log.Clear();
        Cell* result = capevaltext(text);
        if (result == nil)
            return "error: " + log.Text();
        return printstring(car(result));
    }
};

// A function that makes a list of its own at every call.
const char* const kMaker = "(def g (lam (x) (list x (strconc \"s\" x) x)))\n";

// Every way a cell can be held while a collection runs at every safe point.
TEST_F(CollectTest, EverythingAScriptStillReachesSurvivesEveryCollection) {
    // Made before collecting: cells of the run's outer state that a built-in
    // changes must reach what the run made later.
    ASSERT_NE(capevaltext(std::string(kMaker) +
                          "(setq old (list 1 2)) (setq vec (vector 2)) (setq kept (list 'a))"),
              nil);
    begin(1);
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    } cases[] = {
        // The results mapcar has collected so far are in its C++ locals only.
        {"mapcar's partial result", "(mapcar 'g '(\"a\" \"b\" \"c\"))",
         R"((("a" "sa" "a") ("b" "sb" "b") ("c" "sc" "c")))"},
        // The arguments evaluated before a later one calls a function.
        {"evaluated arguments", "(list (g \"1\") (g \"2\") (g \"3\"))",
         R"((("1" "s1" "1") ("2" "s2" "2") ("3" "s3" "3")))"},
        // The outer binding of a rebound variable is on the binding stack.
        {"shadowed binding", "(setq y (g \"o\")) (let ((y (g \"i\"))) (g \"x\") y) y",
         R"(("o" "so" "o"))"},
        // A pair made before collecting, changed to hold the run's cells.
        {"changed old pair", "(rplacd old (list (g \"r\"))) (g \"x\") (g \"y\") old",
         R"((1 ("r" "sr" "r")))"},
        {"changed old list end", "(*conc kept (list (g \"n\"))) (g \"x\") kept",
         R"((a ("n" "sn" "n")))"},
        // A vector made before collecting, given one of the run's lists.
        {"stored in an old vector", "(store (vec 0) (g \"v\")) (g \"x\") (vec 0)",
         R"(("v" "sv" "v"))"},
        // The run's own cells that survived a collection are not walked
        // again until they are changed: every change must be seen.
        {"changed surviving pair",
         "(setq mine (list 1 2)) (g \"x\") (rplacd mine (list (g \"r\"))) "
         "(g \"y\") (g \"z\") mine",
         R"((1 ("r" "sr" "r")))"},
        {"changed surviving car",
         "(setq mine (list 1 2)) (g \"x\") (rplaca mine (g \"a\")) "
         "(g \"y\") (car mine)",
         R"(("a" "sa" "a"))"},
        {"surviving list end",
         "(setq mine (list 'a)) (g \"x\") (*conc mine (list (g \"n\"))) "
         "(g \"y\") mine",
         R"((a ("n" "sn" "n")))"},
        {"surviving vector",
         "(setq rv (vector 2)) (g \"x\") (store (rv 1) (g \"v\")) (g \"y\") (rv 1)",
         R"(("v" "sv" "v"))"},
        {"surviving property",
         "(putprop 'own (g \"a\") 'key) (g \"x\") (putprop 'own (g \"b\") 'key) "
         "(g \"y\") (get 'own 'key)",
         R"(("b" "sb" "b"))"},
        {"surviving list reversed",
         "(setq mine (list (g \"1\") (g \"2\"))) (g \"x\") "
         "(setq mine (*reverse (cons (g \"0\") mine))) (g \"y\") (mapcar 'car mine)",
         R"(("2" "1" "0"))"},
        // mapcar's first results survive collections while it adds the rest.
        {"long mapcar", "(length (mapcar 'g '(\"1\" \"2\" \"3\" \"4\" \"5\" \"6\" \"7\" \"8\")))",
         "8"},
        // Property lists and variables are symbols' own.
        {"property", "(putprop 'owner (g \"p\") 'key) (g \"x\") (get 'owner 'key)",
         R"(("p" "sp" "p"))"},
        {"global variable", "(setq z (mapcar 'g '(\"1\" \"2\"))) (g \"x\") (cadr z)",
         R"(("2" "s2" "2"))"},
        // The reader has taken the token after a form when the form runs: a
        // string read ahead is held by the channel only.
        {"token read ahead", "(g \"x\") \"ahead\"", R"("ahead")"},
        // A function defined by the run is its own list.
        {"defined function", "(def h (lam (x) (g (strconc x \"!\")))) (g \"x\") (h \"d\")",
         R"(("d!" "sd!" "d!"))"},
        // A symbol that survived a collection is walked again only once
        // changed: every store into a value or property list must be seen.
        {"surviving variable set again",
         "(setq sv 1) (g \"x\") (setq sv (g \"b\")) (g \"y\") (g \"z\") sv", R"(("b" "sb" "b"))"},
        {"surviving variable by set", "(setq sw 1) (g \"x\") (set 'sw (g \"w\")) (g \"y\") sw",
         R"(("w" "sw" "w"))"},
        {"surviving function redefined",
         "(def hf (lam () 1)) (g \"x\") (def hf (lam () (list \"f\" (g \"f\")))) "
         "(g \"y\") (hf)",
         R"(("f" ("f" "sf" "f")))"},
        {"surviving symbol's new property",
         "(putprop 'pown 1 'k1) (g \"x\") (putprop 'pown (g \"k\") 'k2) (g \"y\") "
         "(get 'pown 'k2)",
         R"(("k" "sk" "k"))"},
        {"surviving symbol's first property removed",
         "(putprop 'prem (g \"a\") 'k1) (putprop 'prem (g \"b\") 'k2) (g \"x\") "
         "(remprop 'prem 'k2) (g \"y\") (get 'prem 'k1)",
         R"(("a" "sa" "a"))"},
        {"surviving symbol's property list replaced",
         "(setplist 'pset nil) (g \"x\") (setplist 'pset (list 'k (g \"p\"))) (g \"y\") "
         "(plist 'pset)",
         R"((k ("p" "sp" "p")))"},
        {"surviving variable bound by let",
         "(setq lv 0) (g \"x\") (let ((lv (g \"l\"))) (g \"y\") (g \"z\") lv)",
         R"(("l" "sl" "l"))"},
        {"surviving variable bound as a parameter",
         "(setq pv 0) (def pf (lam (pv) (g \"y\") (g \"z\") pv)) (g \"x\") (pf (g \"p\"))",
         R"(("p" "sp" "p"))"},
        {"surviving variable bound by a loop",
         "(setq ov 0) (g \"x\") "
         "(one (ov (list (g \"a\") (g \"b\"))) (and (g \"y\") (equal (car ov) \"b\")))",
         R"(("b" "sb" "b"))"},
        {"surviving symbol made a synonym",
         "(setq so (g \"s\")) (setq sa 0) (g \"x\") (synonym sa so) (g \"y\") sa",
         R"(("s" "ss" "s"))"},
        {"symbol made after collections",
         "(g \"x\") (setq brandnew1 (g \"n\")) (g \"y\") brandnew1", R"(("n" "sn" "n"))"},
        // A macro's expansion rewrites the calling form in place.
        {"macro expansion",
         "(def m (mlam (f) (list 'g (car f)))) (def k (lam () (m \"e\"))) "
         "(k) (g \"x\") (k)",
         R"(("e" "se" "e"))"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(c.text), c.expected) << c.name;
    EXPECT_GT(collections(), size_t{0});
}

// A run that makes far more short-lived lists than the heap's limit holds
// ends as it would with room enough; without collecting it stopped with
// "KestScript cell memory exhausted".
TEST_F(CollectTest, ShortLivedCellsDoNotFillTheLimit) {
    ASSERT_NE(capevaltext(kMaker), nil);
    setheaplimit(heapbytes() + (size_t{4} << 20));
    begin(0);
    const size_t before = collections();
    // 200,000 calls of about 150 bytes of cells and strings each: 30 MB.
    EXPECT_EQ(eval("(setq n 0) (setq last nil) "
                   "(do 200000 (setq last (g \"t\")) (setq n (+ n 1))) (list n last)"),
              R"((200000 ("t" "st" "t")))");
    EXPECT_GT(collections(), before);
    EXPECT_LE(heapbytes(), heaplimit());
    EXPECT_EQ(log.Text().find("exhausted"), std::string::npos) << log.Text();
}

// A run that keeps everything it makes stops at the heap's limit after a
// few collections near it; it used to collect again at every block it took
// there, each collection walking everything it kept.
TEST_F(CollectTest, NearTheLimitARunThatKeepsEverythingStopsSoon) {
    ASSERT_NE(capevaltext(kMaker), nil);
    setheaplimit(heapbytes() + (size_t{8} << 20));
    begin(0);
    const size_t before = collections();
    EXPECT_THROW(eval("(setq all nil) (do 1000000 (setq all (cons (g \"t\") all)))"), FatalError);
    EXPECT_NE(log.Text().find("exhausted"), std::string::npos) << log.Text();
    EXPECT_GT(collections(), before);
    EXPECT_LE(collections() - before, size_t{40});
}

// Lists that live through collections and are dropped later go too: old
// cells are collected in full once the heap nears its limit.
TEST_F(CollectTest, ListsThatSurviveCollectionsAndDieLaterGoToo) {
    ASSERT_NE(capevaltext(
                  std::string(kMaker) +
                  "(def many (lam (n) (setq out nil) (do n (setq out (cons (g \"m\") out))) out))"),
              nil);
    setheaplimit(heapbytes() + (size_t{6} << 20));
    begin(0);
    // Each list is about 270 KB and is held until the next one is made; 60
    // of them take more than twice the limit.
    EXPECT_EQ(eval("(setq keep nil) (do 60 (setq keep (many 2000))) (length keep)"), "2000");
    EXPECT_EQ(log.Text().find("exhausted"), std::string::npos) << log.Text();
}

// The check of minor collections (on in test builds and under the stress
// setting) finds a store into a surviving symbol or pair that skipped the
// write barrier: the young list it stored is reached by a full mark and not
// by the minor one, and would be given out again while still in use.
TEST_F(CollectTest, TheCheckOfMinorCollectionsFindsAMissedBarrier) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_NE(capevaltext(kMaker), nil);
    begin(1);
    // holder and cell survive collections.
    ASSERT_EQ(eval("(setq holder 1) (putprop 'holder 1 'k) (setq cell (list 1)) (g \"x\") nil"),
              "nil");
    Symbol* holder = findsym("holder");
    ASSERT_NE(holder, nullptr);
    Cell* cell = findsym("cell")->value();
    struct Case {
        const char* name;
        Cell** slot;
        Cell* target;
    } cases[] = {
        {"symbol value", &holder->a.car, holder},
        {"property list", &holder->b.cdr, holder},
        {"pair's car", &cell->a.car, cell},
    };
    // Stores young, the run's newest list, into the slot (through the
    // barrier or not), drops the variable and collects: the slot alone
    // reaches the list then. One collection in a few is full and would find
    // the list from the slot: a few rounds make sure a minor one follows a
    // store.
    auto store = [this](const Case& c, bool barrier) {
        for (int round = 0; round < 4; ++round) {
            ASSERT_EQ(eval("(setq young (g \"y\")) nil"), "nil");
            if (barrier)
                writebarrier(c.target);
            *c.slot = findsym("young")->value();
            ASSERT_EQ(eval("(setq young nil)"), "nil");
            collectnow();
        }
    };
    for (const Case& c : cases)
        EXPECT_DEATH(store(c, false), "minor collection missed") << c.name;
    for (const Case& c : cases) {
        store(c, true);
        EXPECT_EQ(eval("(g \"a\") (g \"b\") (g \"c\") (g \"d\") nil"), "nil");
        EXPECT_EQ(printstring(*c.slot), R"(("y" "sy" "y"))") << c.name;
        writebarrier(c.target);
        *c.slot = nil;
    }
}

// Lists that die between lists that stay leave holes in every block; the
// cells made next fill those holes, block by block, while collections keep
// coming before the allocator has reached the last block with holes (at
// every safe point, at every third, or only as the budget says). What stays
// and what fills the holes must come out whole.
TEST_F(CollectTest, CellsMadeInTheHolesOfDroppedListsStayWhole) {
    ASSERT_NE(capevaltext(kMaker), nil);
    const char* const check =
        "(setq ok t) "
        "(mapa '(lam (e) (or (equal e '(\"a\" \"sa\" \"a\")) (setq ok nil))) a) "
        "(mapa '(lam (e) (or (equal e '(\"c\" \"sc\" \"c\")) (setq ok nil))) c) "
        "(list ok (length a) (length c))";
    for (unsigned every : {1u, 3u, 0u}) {
        begin(every);
        EXPECT_EQ(eval("(setq a nil) (setq b nil) "
                       "(do 500 (setq a (cons (g \"a\") a)) (setq b (cons (g \"b\") b))) "
                       "(setq b nil) (length a)"),
                  "500")
            << every;
        // Collections between the dropping and the refilling: the dead
        // lists' slots are free, whatever they still hold.
        for (int i = 0; i < 5; ++i) {
            cellspace.due = true;
            collectnow();
        }
        EXPECT_EQ(eval("(setq c nil) (do 500 (setq c (cons (g \"c\") c))) (length c)"), "500")
            << every;
        EXPECT_EQ(eval(check), "(t 500 500)") << every;
        EXPECT_EQ(eval("(g \"x\") (g \"y\") (g \"z\") nil"), "nil") << every;
        EXPECT_EQ(eval(check), "(t 500 500)") << every;
        setcollectevery(0);
        collectend();
        restoremark();
    }
}

// A word on the machine stack that still points at a cell the run dropped
// keeps nothing once a collection freed the cell: the free slot is not
// walked, whatever it holds, in minor and full collections alike, while its
// block waits for the allocator to fill it again.
TEST_F(CollectTest, AStaleWordAtAFreedCellKeepsNothing) {
    ASSERT_NE(capevaltext(kMaker), nil);
    begin(0);
    // A few thousand lists, the tenth of them held: the blocks of the
    // dropped one are filled again only after the first blocks' holes.
    ASSERT_EQ(eval("(setq keep nil) (setq i 0) "
                   "(do 4000 (setq x (g \"d\")) (setq i (+ i 1)) "
                   "  (and (= i 10) (setq keep (cons x keep)) (setq i 0))) "
                   "(setq dropped (list (g \"d\") (g \"e\"))) (length keep)"),
              "400");
    // The pointer is kept out of the collector's sight until the list died.
    constexpr uintptr_t Hide = 0x5A5A5A5A5A5A5A5Aull;
    volatile uintptr_t hidden = reinterpret_cast<uintptr_t>(findsym("dropped")->value()) ^ Hide;
    ASSERT_EQ(eval("(setq dropped nil) (setq x nil)"), "nil");
    cellspace.due = true;
    collectnow();
    Cell* volatile stale = reinterpret_cast<Cell*>(hidden ^ Hide);
    ASSERT_FALSE(collectreached(stale));
    // Every fourth of the stress setting's collections is full.
    setcollectevery(1);
    for (int i = 0; i < 8; ++i) {
        collectnow();
        EXPECT_FALSE(collectreached(stale)) << i;
    }
    EXPECT_EQ(eval("(length keep)"), "400");
}

// A nested mark (a file read or an undo record while a run runs) suspends
// collecting; its cells go when it is restored, and the run's stay.
TEST_F(CollectTest, ANestedMarkSuspendsCollecting) {
    ASSERT_NE(capevaltext(kMaker), nil);
    begin(1);
    ASSERT_EQ(eval("(setq before (g \"b\"))"), R"(("b" "sb" "b"))");
    EXPECT_TRUE(collecting());
    const HeapMark outer = pushmark();
    EXPECT_FALSE(collecting());
    EXPECT_EQ(eval("(g \"inner\")"), R"(("inner" "sinner" "inner"))");
    popmark(outer);
    EXPECT_TRUE(collecting());
    EXPECT_EQ(eval("(g \"x\") before"), R"(("b" "sb" "b"))");
    // A plain savemark replaces the run's mark: the run's cells may then go
    // with it, so collecting ends for the rest of the run.
    savemark();
    EXPECT_FALSE(collecting());
    EXPECT_EQ(eval("(g \"y\") before"), R"(("b" "sb" "b"))");
}

} // namespace
} // namespace kest::test
