// Drawables read straight from the text of their records, without the
// script cells the reader would make of it first. Only the plain shape of a
// record is taken so (the one the program writes for a link or a place); for anything
// else, and for a record that would fail, the answer is "not taken", nothing
// is registered, and the caller reads the record's cells as ever, with the
// same values and the same errors.
#pragma once

#include <cstddef>
#include <memory>

namespace qm {

class Drawable;
class GuidScope;
class Link;
class Place;

// A link from its record's text: text starts just past the record's opening
// bracket and available characters of it are at hand. The link, with used
// set to the characters taken through the record's closing bracket, when
// the whole record is there, holds no line feed between its elements and
// reads without fault; null otherwise.
std::unique_ptr<Link> ReadLinkText(const char* text, size_t available, GuidScope* scope,
                                   size_t& used);

// A place from its record's text, as above: a record of class Place whose
// junction list is empty.
std::unique_ptr<Place> ReadPlaceText(const char* text, size_t available, GuidScope* scope,
                                     size_t& used);

// The drawable of a record whose text is at hand as above, for the kinds of
// record read straight from text; null for any other.
std::unique_ptr<Drawable> ReadDrawableText(const char* text, size_t available, GuidScope* scope,
                                           size_t& used);

} // namespace qm
