// The list form of looks records.
#include "drawables/LooksList.h"

#include "drawables/FontFaceTable.h"
#include "kernel/Cell.h"
#include "kernel/FlatWriter.h"
#include "platform/Errors.h"

namespace qm {

namespace {

constexpr const char* kBadLooks = "bad looks list";

// The failure check of a looks list, asked for only when the list is bad:
// every drawable read has a looks list of eight fields.
inline void CheckLooks(bool good) {
    if (!good)
        ReportOperationFailure(false, kBadLooks);
}

kest::Cell* Take(kest::Cell*& list) {
    CheckLooks(kest::ispair(list));
    kest::Cell* element = kest::car(list);
    list = kest::cdr(list);
    return element;
}

int32_t TakeInteger(kest::Cell*& list) {
    kest::Cell* element = Take(list);
    CheckLooks(element->type == kest::TInteger);
    return element->a.ival;
}

} // namespace

kest::Cell* lookslist(Looks& looks, kest::Cell* list) {
    using kest::mkint;
    if (list == kest::nil) {
        kest::Cell* face =
            looks.face == 1 ? kest::nil : kest::mkstr(FontFaces().FaceName(looks.face).c_str());
        return kest::mklist(face, mkint(looks.alignment), mkint(looks.height), mkint(looks.style),
                            mkint(int32_t(looks.lineColor)), mkint(looks.lineKind),
                            mkint(int32_t(looks.fillColor)), mkint(int32_t(looks.textColor)),
                            nullptr);
    }
    // Everything is taken before anything is stored, so that a bad list
    // changes nothing.
    kest::Cell* face = Take(list);
    uint8_t faceIndex = 1;
    if (face != kest::nil) {
        CheckLooks(face->type == kest::TString);
        faceIndex = uint8_t(FontFaces().FaceIndex(face->a.str));
    }
    int32_t values[7];
    for (int32_t& value : values)
        value = TakeInteger(list);
    StoreLooks(looks, faceIndex, values);
    return list;
}

void StoreLooks(Looks& looks, uint8_t face, const int32_t values[7]) {
    looks.face = face;
    looks.alignment = uint8_t(values[0]);
    looks.height = int16_t(uint16_t(values[1]));
    looks.style = uint8_t(values[2]);
    looks.lineColor = uint32_t(values[3]);
    looks.lineKind = uint8_t(values[4]);
    looks.fillColor = uint32_t(values[5]);
    // All 32 bits: a direct text colour keeps its green and blue.
    looks.textColor = uint32_t(values[6]);
}

void lookslist(const Looks& looks, kest::FlatWriter& out) {
    out.Open();
    if (looks.face == 1)
        out.Value(kest::nil);
    else
        out.String(FontFaces().FaceName(looks.face).c_str());
    out.Integer(looks.alignment);
    out.Integer(looks.height);
    out.Integer(looks.style);
    out.Integer(int32_t(looks.lineColor));
    out.Integer(looks.lineKind);
    out.Integer(int32_t(looks.fillColor));
    out.Integer(int32_t(looks.textColor));
    out.Close();
}

kest::Cell* Looks::Persist(kest::Cell* cell) {
    return lookslist(*this, cell);
}

} // namespace qm
