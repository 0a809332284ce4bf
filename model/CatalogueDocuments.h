#pragma once
// The two downloaded documents read straight into what the program keeps: the
// catalogue into its kept `Satellite` records (designator keys parsed), the element
// sets into an index keyed by designator. No parsed tree outlives the read.
//
// A document is taken only when it parses as a whole as JSON (an optional UTF-8
// byte-order mark and white space around it allowed) and its root is an array.
// Members are read the way the program has always read them as text: a string as
// it stands, a number as its decimal text, true/false as those words, and a missing
// member, null, an array or an object as empty text; an entry that is not an object
// has no members. Where a member appears twice in an entry, the later one counts.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Satellite.h"

// The six elements of one element set (angles in degrees, as the service gives them).
struct ElementSet {
    double eccentricity = 0;
    double semimajorAxis = 0;
    double inclination = 0;
    double longOfAscNode = 0;
    double argOfPeri = 0;
    double meanAnomaly = 0;
};

// Element sets by designator, sorted for lookup; of two sets with the same
// designator the later one in the document is kept.
class ElementSetIndex {
public:
    // The element set of exactly this designator, or nullptr.
    const ElementSet* find(std::string_view objID) const;
    // Stores the six elements of the record's designator in the record; false (and
    // the record unchanged) when the index has no set for it.
    bool applyTo(Satellite& record) const;
    size_t size() const { return sets_.size(); }
    bool empty() const { return sets_.empty(); }
    void clear() { sets_.clear(); }

    // Building: sets are added with their place in the document, then sorted once.
    void reserve(size_t n) { sets_.reserve(n); }
    void add(std::string_view objID, uint32_t order, const ElementSet& set) {
        sets_.push_back(Entry{std::string(objID), order, set});
    }
    void finish();

private:
    struct Entry {
        std::string objID;
        uint32_t order;
        ElementSet set;
    };
    std::vector<Entry> sets_;
};

// The catalogue as the program keeps it.
struct CatalogueRecords {
    std::vector<Satellite> records;   // the kept entries, in document order
    size_t entryCount = 0;            // entries of the array, kept or not
};

// The element sets as the program keeps them.
struct ElementSetRecords {
    ElementSetIndex index;
    size_t entryCount = 0;            // entries of the array, with a designator or not
};

namespace catalogue {

// The largest document read: a file past it is refused before any memory is taken for it.
constexpr size_t kLargestDocumentBytes = (size_t)1 << 30;

// The most entries read from either document's list, about 30 times a real catalogue
// answer (32,818 entries in January 2026; its element sets fewer). A kept entry becomes a
// record of some 300 bytes however short its text, so within the byte limit a list of
// tiny entries would take many gigabytes: 20 million {"APOGEE":"1"} in 300 MB took 6 GB.
// A file's list is counted while the file is read, piece by piece, and a longer one is
// refused before the parser indexes it; text given in memory is counted once the parser
// has indexed it (4 bytes a token, bounded by the byte limit), before any record is made.
constexpr size_t kLargestEntryCount = 1000000;

// What the user is told when an answer's list holds more than `limit` entries:
// "The catalogue answer holds more than 1,000,000 entries and was not kept."
std::string tooManyEntriesReason(bool isElementSets, size_t limit = kLargestEntryCount);

// Text to a number as the program reads member text: leading white space skipped,
// the longest leading decimal number taken ("12abc" is 12), 0 when none can be read
// or it is not finite.
double textToDouble(std::string_view text);

// Reads documents one after the other with one parser and one file buffer, so the
// memory that the first read touches serves the next. Each read replaces `out`
// whole; on false (the document does not parse, or is not an array, or its list holds
// too many entries, or the file cannot be read) `out` is left empty.
class DocumentReader {
public:
    DocumentReader();
    ~DocumentReader();
    DocumentReader(const DocumentReader&) = delete;
    DocumentReader& operator=(const DocumentReader&) = delete;

    // Sizes the buffer and the parser for documents up to `bytes` long at once, so
    // that reading a larger document second does not move them.
    void reserve(size_t bytes);
    // Files longer than this are refused unread (kLargestDocumentBytes unless set).
    void setLargestDocument(size_t bytes) { largest_ = bytes; }
    size_t largestDocument() const { return largest_; }
    // Lists of more entries than this are refused (kLargestEntryCount unless set).
    void setLargestEntryCount(size_t entries) { largestEntries_ = entries; }
    size_t largestEntryCount() const { return largestEntries_; }

    bool readCatalogueFile(const std::string& path, CatalogueRecords& out);
    bool readElementSetFile(const std::string& path, ElementSetRecords& out);
    // The same through a file already open, read from its start (never opened again by
    // name, where a link or a FIFO could have taken its place).
    bool readCatalogueFd(int fd, CatalogueRecords& out);
    bool readElementSetFd(int fd, ElementSetRecords& out);
    bool readCatalogue(std::string_view json, CatalogueRecords& out);
    bool readElementSets(std::string_view json, ElementSetRecords& out);

    // Why the last read failed, in a few words ("" after a good read).
    const std::string& lastError() const { return lastError_; }
    // The last read failed for want of memory (the document itself may be sound).
    bool lastFailedForMemory() const { return outOfMemory_; }
    // The last read refused a file longer than the largest document.
    bool lastFailedForSize() const { return tooLarge_; }
    // The last read refused a list of more entries than the largest entry count.
    bool lastFailedForEntries() const { return tooManyEntries_; }

    // Gives the buffer and the parser back (the next read makes new ones).
    void release();
    // Makes a read running on another thread stop soon and fail ("stopped").
    void requestStop() { stop_.store(true, std::memory_order_relaxed); }

private:
    struct State;
    void beginRead();
    bool readFile(const std::string& path);
    bool readFd(int fd);
    bool takeText(std::string_view json);
    bool walkCatalogue(CatalogueRecords& out);
    bool walkElementSets(ElementSetRecords& out);
    template <class OnEntry>
    bool walkArray(size_t& entryCount, const std::function<void(size_t)>& reserveEntries, OnEntry&& onEntry);

    std::unique_ptr<State> state_;
    bool fail(const std::string& why, bool forMemory = false);

    std::string lastError_;
    bool outOfMemory_ = false;
    bool tooLarge_ = false;
    bool tooManyEntries_ = false;
    size_t largest_ = kLargestDocumentBytes;
    size_t largestEntries_ = kLargestEntryCount;
    std::atomic<bool> stop_{false};
};

// The size of a file in bytes, or 0 when it cannot be read.
size_t fileSize(const std::string& path);

}  // namespace catalogue
