// The reading of the two downloaded documents (simdjson On-Demand) into the kept
// records and the element-set index, on the caller's thread or on a thread of its own.
#include "CatalogueDocuments.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <system_error>

#include "CatalogueRules.h"
#include "ofScopedGuards.h"
#include "ofUtils.h"

namespace ondemand = simdjson::ondemand;

// ---------------------------------------------------------------------------------
// The index

void ElementSetIndex::finish() {
    // Sorted by designator, and of equal designators by their place in the document,
    // so that the last of a run is the later set, the one kept.
    std::sort(sets_.begin(), sets_.end(), [](const Entry& a, const Entry& b) {
        const int c = a.objID.compare(b.objID);
        return c != 0 ? c < 0 : a.order < b.order;
    });
    size_t kept = 0;
    for (size_t i = 0; i < sets_.size(); ++i) {
        if (i + 1 < sets_.size() && sets_[i + 1].objID == sets_[i].objID) continue;   // a later one follows
        if (kept != i) sets_[kept] = std::move(sets_[i]);
        ++kept;
    }
    sets_.resize(kept);
}

const ElementSet* ElementSetIndex::find(std::string_view objID) const {
    auto it = std::lower_bound(sets_.begin(), sets_.end(), objID,
                               [](const Entry& entry, std::string_view id) { return std::string_view(entry.objID) < id; });
    if (it == sets_.end() || std::string_view(it->objID) != objID) return nullptr;
    return &it->set;
}

bool ElementSetIndex::applyTo(Satellite& record) const {
    const ElementSet* set = find(record.objID);
    if (set == nullptr) return false;
    record.eccentricity = set->eccentricity;
    record.semimajorAxis = set->semimajorAxis;
    record.inclination = set->inclination;
    record.longOfAscNode = set->longOfAscNode;
    record.argOfPeri = set->argOfPeri;
    record.meanAnomaly = set->meanAnomaly;
    return true;
}

namespace catalogue {

double textToDouble(std::string_view text) {
    // The common shape ("4216", "-0.1844295") straight away; the exact result is the
    // same as the stream's, which hands the same characters to the C library.
    size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    const size_t digitsFrom = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    bool plain = i > digitsFrom && text.size() <= 40;
    if (plain && i < text.size()) {
        if (text[i] == '.') {
            const size_t fractionFrom = ++i;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
            plain = i > fractionFrom && i == text.size();
        } else {
            plain = false;
        }
    }
    if (plain) {
        double v = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (r.ec == std::errc() && r.ptr == text.data() + text.size()) return v;
    }
    return ofToDouble(std::string(text));   // anything else reads as it always has
}

namespace {

// 1000000 as "1,000,000".
std::string withThousands(size_t n) {
    std::string digits = std::to_string(n);
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

}  // namespace

std::string tooManyEntriesReason(bool isElementSets, size_t limit) {
    return std::string("The ") + (isElementSets ? "element-set" : "catalogue") + " answer holds more than " +
           withThousands(limit) + " entries and was not kept.";
}

size_t fileSize(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return (size_t)st.st_size;
}

namespace {

// ---------------------------------------------------------------------------------
// One buffer for a whole document, with the parser's padding after it. It is mapped
// on its own, in huge pages where the system gives them: a download is tens of
// megabytes, and faulting it in 4 KB at a time costs more than reading it.
class PaddedBuffer {
public:
    PaddedBuffer() = default;
    PaddedBuffer(const PaddedBuffer&) = delete;
    PaddedBuffer& operator=(const PaddedBuffer&) = delete;
    ~PaddedBuffer() { release(); }

    // Room for `bytes` and the padding; false when no memory can be had.
    bool reserve(size_t bytes) {
        if (bytes <= capacity_ && data_ != nullptr) return true;
        release();
        const size_t huge = (size_t)2 << 20;
        const size_t length = (bytes + simdjson::SIMDJSON_PADDING + huge - 1) / huge * huge;
        // Mapped with a huge page's worth to spare, then cut to a huge-page boundary.
        void* raw = mmap(nullptr, length + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) return false;
        const uintptr_t begin = (uintptr_t)raw;
        const uintptr_t aligned = (begin + huge - 1) / huge * huge;
        if (aligned > begin) munmap(raw, aligned - begin);
        const uintptr_t end = begin + length + huge;
        if (end > aligned + length) munmap((void*)(aligned + length), end - (aligned + length));
        data_ = reinterpret_cast<char*>(aligned);
        mapped_ = length;
        capacity_ = length - simdjson::SIMDJSON_PADDING;
#ifdef MADV_HUGEPAGE
        if (bytes >= huge) madvise(data_, mapped_, MADV_HUGEPAGE);   // a small document keeps small pages
#endif
        return true;
    }

    // Faults in `bytes` from `from` (with the padding after them) in one call where the
    // system can.
    void populate(size_t from, size_t bytes) {
#ifndef MADV_POPULATE_WRITE
        constexpr int MADV_POPULATE_WRITE = 23;   // Linux 5.14; an older kernel says EINVAL
#endif
        const size_t page = (size_t)sysconf(_SC_PAGESIZE);
        const size_t start = from / page * page;
        const size_t end = std::min(mapped_, (from + bytes + simdjson::SIMDJSON_PADDING + page - 1) / page * page);
        if (end > start) madvise(data_ + start, end - start, MADV_POPULATE_WRITE);
    }

    char* data() { return data_; }
    size_t capacity() const { return capacity_; }
    size_t paddedCapacity() const { return mapped_; }

    void release() {
        if (data_ != nullptr) munmap(data_, mapped_);
        data_ = nullptr;
        mapped_ = capacity_ = 0;
    }

private:
    char* data_ = nullptr;
    size_t mapped_ = 0;
    size_t capacity_ = 0;
};

// The anonymous mappings of at least `minBytes`, as [start, end) pairs.
std::vector<std::pair<uintptr_t, uintptr_t>> largeAnonymousMappings(size_t minBytes) {
    std::vector<std::pair<uintptr_t, uintptr_t>> out;
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (maps == nullptr) return out;
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long start = 0, end = 0, inode = 0;
        char path[256] = "";
        if (std::sscanf(line, "%lx-%lx %*s %*s %*s %lu %255s", &start, &end, &inode, path) < 3) continue;
        if (inode == 0 && path[0] == '\0' && end - start >= minBytes) out.emplace_back(start, end);
    }
    std::fclose(maps);
    return out;
}

// Huge pages for the big block of a vector the load fills (records, index): the
// whole huge pages inside it, since the block's ends are shared with the allocator.
template <class T>
void adviseHugePages(const std::vector<T>& v) {
#ifdef MADV_HUGEPAGE
    const size_t huge = (size_t)2 << 20;
    const uintptr_t begin = (uintptr_t)v.data();
    const uintptr_t end = begin + v.capacity() * sizeof(T);
    const uintptr_t from = (begin + huge - 1) / huge * huge;
    const uintptr_t to = end / huge * huge;
    if (to > from) madvise((void*)from, to - from, MADV_HUGEPAGE);
#endif
}

// ---------------------------------------------------------------------------------
// Reading values. Every value of the document is visited, so that one which does
// not parse (a bad escape, number or word) rejects the document wherever it stands;
// only the members the program uses are turned into text.

using simdjson::error_code;
using simdjson::SUCCESS;


std::string_view trimmedToken(std::string_view token) {
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' ||
                              token.back() == '\r'))
        token.remove_suffix(1);
    return token;
}

// The value of a number token that the parser has found valid.
double tokenToDouble(std::string_view token) {
    double v = 0;
    const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
    if (r.ec == std::errc() && r.ptr == token.data() + token.size()) return v;
    return std::strtod(std::string(token).c_str(), nullptr);
}

// The text of a string value. Without escapes it is the bytes between the quotes in
// the document itself; with them, the parser unescapes (and checks) them. Either way
// the value is consumed: the parser checks what follows a value only once it has
// been taken.
error_code stringText(ondemand::value& value, std::string_view& text) {
    const std::string_view token = trimmedToken(value.raw_json_token());
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"') {
        const std::string_view inside = token.substr(1, token.size() - 2);
        if (std::memchr(inside.data(), '\\', inside.size()) == nullptr) {
            text = inside;
            return value.get_raw_json_string().error();
        }
    }
    return value.get_string().get(text);
}

// A key as text: the bytes up to the closing quote, or unescaped when it has escapes.
error_code keyText(ondemand::field& field, std::string_view& key) {
    const char* raw = field.key().raw();
    const char* p = raw;
    while (*p != '"' && *p != '\\') ++p;   // the document's closing quote is there: the parser found it
    if (*p == '"') {
        key = std::string_view(raw, (size_t)(p - raw));
        return SUCCESS;
    }
    return field.unescaped_key().get(key);
}

// The nesting taken, as the parser's own whole-document check has it: a list or an
// object at this depth (the top-level list is at 1) must be empty.
constexpr int kMaxDepth = (int)simdjson::DEFAULT_MAX_DEPTH;

error_code skipValue(ondemand::value value, int depth);

error_code skipObject(ondemand::object object, int depth) {
    for (auto&& member : object) {
        if (depth >= kMaxDepth) return simdjson::DEPTH_ERROR;
        ondemand::field field;
        std::string_view key;
        if (error_code e = std::move(member).get(field)) return e;
        if (error_code e = keyText(field, key)) return e;
        if (error_code e = skipValue(field.value(), depth)) return e;
    }
    return SUCCESS;
}

error_code skipArray(ondemand::array array, int depth) {
    for (auto&& element : array) {
        if (depth >= kMaxDepth) return simdjson::DEPTH_ERROR;
        ondemand::value value;
        if (error_code e = std::move(element).get(value)) return e;
        if (error_code e = skipValue(value, depth)) return e;
    }
    return SUCCESS;
}

// Checks a value that the program does not use; `depth` is the depth of its container.
error_code skipValue(ondemand::value value, int depth) {
    ondemand::json_type type;
    if (error_code e = value.type().get(type)) return e;
    switch (type) {
    case ondemand::json_type::string: {
        std::string_view text;
        return stringText(value, text);
    }
    case ondemand::json_type::number: return value.get_number().error();
    case ondemand::json_type::boolean: return value.get_bool().error();
    case ondemand::json_type::null: {
        bool isNull = false;
        if (error_code e = value.is_null().get(isNull)) return e;
        return isNull ? SUCCESS : simdjson::N_ATOM_ERROR;
    }
    case ondemand::json_type::object: {
        ondemand::object object;
        if (error_code e = value.get_object().get(object)) return e;
        return skipObject(object, depth + 1);
    }
    case ondemand::json_type::array: {
        ondemand::array array;
        if (error_code e = value.get_array().get(array)) return e;
        return skipArray(array, depth + 1);
    }
    }
    return simdjson::TAPE_ERROR;
}

// One member the program uses, as text, with what kind of value it was.
struct MemberText {
    std::string_view text;
    bool isString = false;
    std::string number;   // the decimal text of a number member lives here

    void clear() {
        text = {};
        isString = false;
    }
};

// Reads a used member's value into `out`: the text the program reads for it.
error_code readMember(ondemand::value value, MemberText& out, int depth) {
    out.clear();
    ondemand::json_type type;
    if (error_code e = value.type().get(type)) return e;
    switch (type) {
    case ondemand::json_type::string:
        out.isString = true;
        return stringText(value, out.text);
    case ondemand::json_type::number: {
        const std::string_view token = trimmedToken(value.raw_json_token());
        ondemand::number n;
        if (error_code e = value.get_number().get(n)) return e;
        if (n.is_int64()) out.number = std::to_string(n.get_int64());
        else if (n.is_uint64()) out.number = std::to_string(n.get_uint64());
        else out.number = ofToShortestString(tokenToDouble(token));   // the parser's own value of a long
        out.text = out.number;                                 // mantissa is not to be trusted
        return SUCCESS;
    }
    case ondemand::json_type::boolean: {
        bool b = false;
        if (error_code e = value.get_bool().get(b)) return e;
        out.text = b ? "true" : "false";
        return SUCCESS;
    }
    default: return skipValue(value, depth);   // null, array, object: empty text
    }
}

// Member names the reader looks for. Most keys of a document are others, so a key
// is first ruled out by its length and first character.
template <size_t N>
struct MemberNames {
    std::array<std::string_view, N> names;
    uint64_t lengths = 0;   // bit n set: some name has n characters

    constexpr explicit MemberNames(const std::array<std::string_view, N>& n) : names(n) {
        for (std::string_view name : names) lengths |= (uint64_t)1 << name.size();
    }
    int slot(std::string_view key) const {
        if (key.size() >= 64 || ((lengths >> key.size()) & 1) == 0) return -1;
        for (size_t i = 0; i < N; ++i)
            if (names[i].size() == key.size() && names[i][0] == key[0] &&
                std::memcmp(names[i].data(), key.data(), key.size()) == 0)
                return (int)i;
        return -1;
    }
};

// Reads one entry of the top-level array: the named members into `slots` (the later
// of two equal keys counts), every other value checked and passed over.
template <size_t N>
error_code readEntry(ondemand::value entry, const MemberNames<N>& names, std::array<MemberText, N>& slots) {
    for (MemberText& slot : slots) slot.clear();
    ondemand::json_type type;
    if (error_code e = entry.type().get(type)) return e;
    if (type != ondemand::json_type::object) return skipValue(entry, 1);   // an entry without members
    ondemand::object object;
    if (error_code e = entry.get_object().get(object)) return e;
    for (auto&& member : object) {
        ondemand::field field;
        std::string_view key;
        if (error_code e = std::move(member).get(field)) return e;
        if (error_code e = keyText(field, key)) return e;
        const int slot = names.slot(key);
        if (error_code e = slot >= 0 ? readMember(field.value(), slots[(size_t)slot], 2) : skipValue(field.value(), 2))
            return e;
    }
    return SUCCESS;
}

const MemberNames<9> kCatalogueMembers({"COMMENT", "APOGEE", "PERIGEE", "OBJECT_ID", "COUNTRY", "SITE",
                                        "OBJECT_TYPE", "OBJECT_NAME", "LAUNCH"});
enum CatalogueMember { kComment, kApogee, kPerigee, kObjectId, kCountry, kSite, kObjectType, kObjectName, kLaunch };

const MemberNames<7> kElementSetMembers({"OBJECT_ID", "ECCENTRICITY", "SEMIMAJOR_AXIS", "INCLINATION",
                                         "RA_OF_ASC_NODE", "ARG_OF_PERICENTER", "MEAN_ANOMALY"});

}  // namespace

// ---------------------------------------------------------------------------------
// The reader

struct DocumentReader::State {
    PaddedBuffer buffer;
    ondemand::parser parser;
    size_t parserCapacity = 0;
    std::array<MemberText, 9> catalogueSlots;
    std::array<MemberText, 7> elementSetSlots;
    size_t length = 0;   // of the document in the buffer

    // Makes room for a document of `bytes` in the buffer and the parser.
    bool reserve(size_t bytes) {
        if (!buffer.reserve(bytes)) return false;
        if (bytes > parserCapacity) {
            const size_t huge = (size_t)2 << 20;
            const auto before = bytes >= huge ? largeAnonymousMappings(bytes) : decltype(largeAnonymousMappings(0))();
            // The reader turns a document away once it nests kMaxDepth deep; the parser gets
            // room for a little more, so it never reaches its own limit first (where a build
            // with the parser's development checks stops on an assertion).
            if (parser.allocate(std::max<size_t>(bytes, 1), kMaxDepth + 2) != SUCCESS) return false;
            parserCapacity = bytes;
#ifdef MADV_HUGEPAGE
            // The parser's index of a large document (4 bytes for each of its millions of
            // tokens) is a block the allocator maps afresh; in 4 KB pages filling it costs
            // more than the parse. The new large mappings are the parser's buffers.
            if (bytes >= huge)
                for (const auto& m : largeAnonymousMappings(bytes))
                    if (std::find(before.begin(), before.end(), m) == before.end())
                        madvise((void*)m.first, m.second - m.first, MADV_HUGEPAGE);
#endif
        }
        return true;
    }
};

DocumentReader::DocumentReader() : state_(std::make_unique<State>()) {}
DocumentReader::~DocumentReader() = default;

void DocumentReader::reserve(size_t bytes) { state_->reserve(bytes); }

void DocumentReader::release() { state_ = std::make_unique<State>(); }

namespace {
// The entries of the outermost list counted as the text arrives, before the parser takes
// any memory for it: the commas at depth one outside strings, plus the first entry. A
// flood of tiny entries is refused after reading as many entries as the limit allows,
// not after the parser has indexed all of them.
class EntryCounter {
public:
    explicit EntryCounter(size_t largest) : largest_(largest) {}
    // False once the text holds more entries than the largest count.
    bool take(const char* text, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            const char c = text[i];
            if (inString_) {
                if (escaped_) escaped_ = false;
                else if (c == '\\') escaped_ = true;
                else if (c == '"') inString_ = false;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
            if (depth_ == 1 && !hasEntry_ && c != ']' && c != ',') hasEntry_ = true;
            switch (c) {
            case '"': inString_ = true; break;
            case '[':
            case '{': ++depth_; break;
            case ']':
            case '}': if (depth_ > 0) --depth_; break;
            case ',': if (depth_ == 1) ++entries_; break;
            default: break;
            }
            if (entries_ + (hasEntry_ ? 1 : 0) > largest_) return false;
        }
        return true;
    }

private:
    size_t largest_, entries_ = 0, depth_ = 0;
    bool inString_ = false, escaped_ = false, hasEntry_ = false;
};
}  // namespace

bool DocumentReader::readFile(const std::string& path) {
    const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        return fail(std::string("cannot open the file: ") + std::strerror(errno));
    }
    return readFd(fd.get());
}

bool DocumentReader::readFd(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return fail("not a regular file");
    }
    const size_t size = (size_t)st.st_size;
    if ((uint64_t)st.st_size > (uint64_t)largest_) {
        tooLarge_ = true;
        return fail("longer than the largest document (" + std::to_string(largest_) + " bytes)");
    }
    if (!state_->reserve(size)) {
        return fail("no memory for the document", true);
    }
    PaddedBuffer& buffer = state_->buffer;
    size_t length = 0;
    EntryCounter entries(largestEntries_);
    // In pieces, so that a stop request is seen while a large document is read, and each
    // piece's memory is taken only once the entries before it are known to be few enough.
    constexpr size_t kPiece = 16u << 20;
    while (length < size) {
        if (stop_.load(std::memory_order_relaxed)) {
            return fail("stopped");
        }
        const size_t piece = std::min(kPiece, size - length);
        buffer.populate(length, piece);
        // From the file's start whatever its offset (a child may have written through it).
        const ssize_t n = pread(fd, buffer.data() + length, piece, (off_t)length);
        if (n > 0) {
            if (!entries.take(buffer.data() + length, (size_t)n)) {
                tooManyEntries_ = true;
                return fail("the document holds more than " + withThousands(largestEntries_) + " entries");
            }
            length += (size_t)n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            return fail(std::string("cannot read the file: ") + std::strerror(errno));
        }
        break;   // the file got shorter while it was read: what is there is the document
    }
    state_->length = length;
    return true;
}

bool DocumentReader::takeText(std::string_view json) {
    if (!state_->reserve(json.size())) return fail("no memory for the document", true);
    if (!json.empty()) std::memcpy(state_->buffer.data(), json.data(), json.size());
    state_->length = json.size();
    return true;
}

template <class OnEntry>
bool DocumentReader::walkArray(size_t& entryCount, const std::function<void(size_t)>& reserveEntries,
                               OnEntry&& onEntry) {
    State& s = *state_;
    char* const data = s.buffer.data();
    std::memset(data + s.length, 0, simdjson::SIMDJSON_PADDING);
    size_t from = 0;
    if (s.length >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) from = 3;   // a byte-order mark

    ondemand::document doc;
    if (error_code e = s.parser.iterate(data + from, s.length - from, s.buffer.paddedCapacity() - from).get(doc))
        return fail(simdjson::error_message(e), e == simdjson::MEMALLOC);
    ondemand::array array;
    if (error_code e = doc.get_array().get(array))
        return fail(e == simdjson::INCORRECT_TYPE ? "the document is not a list" : simdjson::error_message(e));
    size_t count = 0;
    if (error_code e = array.count_elements().get(count)) return fail(simdjson::error_message(e));
    // Counted over the parser's index of the text: nothing is made for a list too long.
    if (count > largestEntries_) {
        tooManyEntries_ = true;
        return fail("the document holds more than " + withThousands(largestEntries_) + " entries");
    }
    reserveEntries(count);
    for (auto&& element : array) {
        if (stop_.load(std::memory_order_relaxed)) return fail("stopped");
        ondemand::value value;
        if (error_code e = std::move(element).get(value)) return fail(simdjson::error_message(e));
        if (error_code e = onEntry(value)) return fail(simdjson::error_message(e));
        ++entryCount;
    }
    // Nothing but white space may follow the list.
    if (doc.current_location().error() != simdjson::OUT_OF_BOUNDS) return fail("text follows the list");
    lastError_.clear();
    outOfMemory_ = false;
    return true;
}

bool DocumentReader::fail(const std::string& why, bool forMemory) {
    lastError_ = why;
    outOfMemory_ = forMemory;
    return false;
}

void DocumentReader::beginRead() {
    tooLarge_ = false;
    tooManyEntries_ = false;
}

bool DocumentReader::readCatalogueFile(const std::string& path, CatalogueRecords& out) {
    out = CatalogueRecords();
    beginRead();
    return readFile(path) && walkCatalogue(out);
}

bool DocumentReader::readCatalogueFd(int fd, CatalogueRecords& out) {
    out = CatalogueRecords();
    beginRead();
    return readFd(fd) && walkCatalogue(out);
}

bool DocumentReader::readCatalogue(std::string_view json, CatalogueRecords& out) {
    out = CatalogueRecords();
    beginRead();
    return takeText(json) && walkCatalogue(out);
}

bool DocumentReader::readElementSetFile(const std::string& path, ElementSetRecords& out) {
    out = ElementSetRecords();
    beginRead();
    return readFile(path) && walkElementSets(out);
}

bool DocumentReader::readElementSetFd(int fd, ElementSetRecords& out) {
    out = ElementSetRecords();
    beginRead();
    return readFd(fd) && walkElementSets(out);
}

bool DocumentReader::readElementSets(std::string_view json, ElementSetRecords& out) {
    out = ElementSetRecords();
    beginRead();
    return takeText(json) && walkElementSets(out);
}

bool DocumentReader::walkCatalogue(CatalogueRecords& out) {
    auto& slots = state_->catalogueSlots;
    // Room for every entry, but never more than the text could hold kept entries
    // ({"APOGEE":1} and a comma, at the least): a list of a million zeros is no catalogue.
    auto reserve = [&](size_t entries) {
        out.records.reserve(std::min(entries, state_->length / 13 + 1));
        adviseHugePages(out.records);
    };
    auto onEntry = [&](ondemand::value entry) -> error_code {
        if (error_code e = readEntry(entry, kCatalogueMembers, slots)) return e;
        const double apogee = textToDouble(slots[kApogee].text);
        if (!passesKeepTest(slots[kComment].text, apogee)) return SUCCESS;
        Satellite& s = out.records.emplace_back();
        s.apogee = apogee;
        s.perigee = textToDouble(slots[kPerigee].text);
        s.objID = slots[kObjectId].text;
        s.country = slots[kCountry].text;
        s.launchSite = slots[kSite].text;
        s.objType = slots[kObjectType].text;
        s.objName = slots[kObjectName].text;
        s.launchDate = slots[kLaunch].text;
        s.parseDesignator();
        return SUCCESS;
    };
    try {
        if (walkArray(out.entryCount, reserve, onEntry)) return true;
    } catch (const std::bad_alloc&) {
        fail("no memory for the records", true);
    }
    out = CatalogueRecords();
    return false;
}

bool DocumentReader::walkElementSets(ElementSetRecords& out) {
    auto& slots = state_->elementSetSlots;
    // As for the records: at most one set per {"OBJECT_ID":""} of text.
    auto reserve = [&](size_t entries) { out.index.reserve(std::min(entries, state_->length / 16 + 1)); };
    uint32_t order = 0;
    auto onEntry = [&](ondemand::value entry) -> error_code {
        if (error_code e = readEntry(entry, kElementSetMembers, slots)) return e;
        if (!slots[0].isString) return SUCCESS;   // only a designator given as text is looked up
        ElementSet set;
        set.eccentricity = textToDouble(slots[1].text);
        set.semimajorAxis = textToDouble(slots[2].text);
        set.inclination = textToDouble(slots[3].text);
        set.longOfAscNode = textToDouble(slots[4].text);
        set.argOfPeri = textToDouble(slots[5].text);
        set.meanAnomaly = textToDouble(slots[6].text);
        out.index.add(slots[0].text, order++, set);
        return SUCCESS;
    };
    try {
        if (walkArray(out.entryCount, reserve, onEntry)) {
            out.index.finish();
            return true;
        }
    } catch (const std::bad_alloc&) {
        fail("no memory for the element sets", true);
    }
    out = ElementSetRecords();
    return false;
}

// ---------------------------------------------------------------------------------
// Both documents of a download on a thread of their own


}  // namespace catalogue
