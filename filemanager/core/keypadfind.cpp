#include "keypadfind.h"

#include <QChar>

#include <algorithm>
#include <array>

namespace {

// The letters of each keypad digit, as a phone prints them on its keys.
const char *const DigitLetters[10] = {"", "", "abc", "def", "ghi", "jkl", "mno", "pqrs", "tuv", "wxyz"};

// The forms that are the same letter drawn otherwise: accented letters
// (canonical), ligatures and compatibility letters, font and width variants.
bool decomposesForFinding(QChar::Decomposition tag)
{
    switch (tag) {
    case QChar::Canonical:
    case QChar::Compat:
    case QChar::Font:
    case QChar::Wide:
    case QChar::Narrow:
        return true;
    default:
        return false;
    }
}

char32_t foldOnce(char32_t c)
{
    for (int depth = 0; depth < 4; ++depth) {
        if (!decomposesForFinding(QChar::decompositionTag(c)))
            break;
        const QString parts = QChar::decomposition(c);
        if (parts.isEmpty() || parts.at(0).isSurrogate())
            break;
        c = parts.at(0).unicode();
    }
    return QChar::toCaseFolded(c);
}

// Every character of the first plane folded once, on the first search: 128 KiB
// kept for the life of the program instead of the decomposition at each name.
const std::array<char16_t, 0x10000> &foldTable()
{
    static const std::array<char16_t, 0x10000> table = [] {
        std::array<char16_t, 0x10000> folded{};
        for (char32_t c = 0; c < 0x10000; ++c) {
            const char32_t f = QChar::isSurrogate(c) ? c : foldOnce(c);
            folded[c] = f < 0x10000 ? char16_t(f) : char16_t(c);
        }
        return folded;
    }();
    return table;
}

// Marks that follow a letter in a decomposed name ("e" + U+0301 for "é"):
// they belong to the letter before them and are passed over.
bool isJoiningMark(char32_t c)
{
    return c >= 0x300 && c <= 0x36f;
}

// The character at `unit` and how many units it takes.
char32_t characterAt(QStringView name, qsizetype unit, int *width)
{
    const char16_t u = name.at(unit).unicode();
    if (QChar::isHighSurrogate(u) && unit + 1 < name.size() && QChar::isLowSurrogate(name.at(unit + 1).unicode())) {
        *width = 2;
        return QChar::surrogateToUcs4(u, name.at(unit + 1).unicode());
    }
    *width = 1;
    return u;
}

// A character as its UTF-16 units packed into one number, which orders as the units do.
quint32 unitKey(char32_t c)
{
    if (c < 0x10000)
        return quint32(c) << 16;
    return (quint32(QChar::highSurrogate(c)) << 16) | QChar::lowSurrogate(c);
}

int unitsOf(quint32 key, char16_t units[2])
{
    units[0] = char16_t(key >> 16);
    units[1] = char16_t(key & 0xffff);
    return units[1] ? 2 : 1;
}

// How the name's units from `unit` on compare with `target` (its first
// `length` units): below, a beginning equal to it, or above.
int compareAt(QStringView name, qsizetype unit, const char16_t *target, int length)
{
    for (int k = 0; k < length; ++k) {
        if (unit + k >= name.size())
            return -1;
        const char16_t u = name.at(unit + k).unicode();
        if (u != target[k])
            return u < target[k] ? -1 : 1;
    }
    return 0;
}

// The first row of [lo, hi) where `holds` is true, for a condition that is
// false up to some row and true from it on; hi when it never is. Galloping
// from lo: the row sought is usually near.
template<typename Holds>
int firstWhere(int lo, int hi, Holds holds)
{
    int below = lo - 1;
    int above = hi;
    for (int step = 1;; step *= 2) {
        const qint64 probe = qint64(below) + step;
        if (probe >= hi)
            break;
        if (holds(int(probe))) {
            above = int(probe);
            break;
        }
        below = int(probe);
        if (step > (1 << 29))
            break;
    }
    while (above - below > 1) {
        const int mid = below + (above - below) / 2;
        if (holds(mid))
            above = mid;
        else
            below = mid;
    }
    return above;
}

}

char32_t KeypadFind::fold(char32_t c)
{
    if (c < 0x10000)
        return foldTable()[c];
    return QChar::toCaseFolded(c);
}

bool KeypadFind::keyOfText(QStringView typed, Key *key)
{
    if (typed.isEmpty())
        return false;
    int width = 1;
    const char32_t c = characterAt(typed, 0, &width);
    if (width != typed.size() || QChar::isSurrogate(c))
        return false;
    if (c >= '0' && c <= '9') {
        *key = Key{KeyKind::Digit, c - '0'};
        return true;
    }
    if (!QChar::isPrint(c) || QChar::isSpace(c))
        return false;
    *key = Key{KeyKind::Character, c};
    return true;
}

bool KeypadFind::positionMatches(const Position &position, char32_t c)
{
    const char32_t folded = fold(c);
    if (position.key.kind == KeyKind::Character)
        return folded == fold(position.key.value);
    const char32_t digit = position.key.value;
    if (folded == '0' + digit)
        return true;
    for (const char *letter = DigitLetters[digit]; *letter; ++letter) {
        if (folded == char32_t(*letter))
            return true;
    }
    return false;
}

std::vector<quint32> KeypadFind::charactersOf(const Position &position)
{
    std::vector<quint32> characters;
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (!QChar::isSurrogate(c) && positionMatches(position, c))
            characters.push_back(unitKey(c));
    }
    return characters;
}

// A digit's characters are the same at every press: gathered once for all ten.
const std::vector<quint32> &KeypadFind::digitCharacters(char32_t digit)
{
    static const std::array<std::vector<quint32>, 10> digits = [] {
        std::array<std::vector<quint32>, 10> all;
        for (char32_t d = 0; d < 10; ++d)
            all[d] = charactersOf(Position{Key{KeyKind::Digit, d}, {}});
        return all;
    }();
    return digits[digit];
}

KeypadFind::Step KeypadFind::press(Key key)
{
    Q_ASSERT(key.kind == KeyKind::Character || key.value <= 9);
    if (!m_keys.empty() && m_keys.back().key.kind == key.kind && m_keys.back().key.value == key.value)
        return Step::Repeated;
    Position position;
    position.key = key;
    if (key.kind == KeyKind::Digit) {
        position.characters = digitCharacters(key.value);
        m_keys.push_back(std::move(position));
        return Step::Narrowed;
    }
    position.characters = charactersOf(position);
    if (key.kind == KeyKind::Character && (key.value >= 0x10000 || fold(key.value) >= 0x10000)) {
        // Beyond the first plane only case tells letters apart.
        for (const char32_t variant : {key.value, QChar::toLower(key.value), QChar::toUpper(key.value),
                                       QChar::toTitleCase(key.value), QChar::toCaseFolded(key.value)}) {
            if (variant >= 0x10000 && positionMatches(position, variant))
                position.characters.push_back(unitKey(variant));
        }
    }
    std::sort(position.characters.begin(), position.characters.end());
    position.characters.erase(std::unique(position.characters.begin(), position.characters.end()),
                              position.characters.end());
    m_keys.push_back(std::move(position));
    return Step::Narrowed;
}

void KeypadFind::clear()
{
    m_keys.clear();
}

QString KeypadFind::typed() const
{
    QString text;
    for (const Position &position : m_keys) {
        if (position.key.kind == KeyKind::Digit)
            text += QChar(u'0' + position.key.value);
        else
            text += QString::fromUcs4(&position.key.value, 1);
    }
    return text;
}

bool KeypadFind::matches(QStringView name) const
{
    qsizetype unit = 0;
    for (const Position &position : m_keys) {
        int width = 1;
        char32_t c = 0;
        for (;;) {
            if (unit >= name.size())
                return false;
            c = characterAt(name, unit, &width);
            if (unit == 0 || !isJoiningMark(c))
                break;
            unit += width;
        }
        if (!positionMatches(position, c))
            return false;
        unit += width;
    }
    return !m_keys.empty();
}

// The first match in rows [lo, hi), whose names all begin with the same
// `unit` units, of which the first keys up to `position` are matched.
int KeypadFind::firstIn(int lo, int hi, int unit, size_t position, const NameAt &nameAt) const
{
    if (lo >= hi)
        return -1;
    if (position == m_keys.size())
        return lo;
    const std::vector<quint32> &characters = m_keys[position].characters;
    QString scratch;
    int row = lo;
    while (row < hi) {
        const QStringView name = nameAt(row, scratch);
        if (name.size() <= unit) {
            // The one name that is the beginning itself comes first.
            ++row;
            continue;
        }
        int width = 1;
        const char32_t c = characterAt(name, unit, &width);
        const bool joining = unit > 0 && isJoiningMark(c);
        if (joining || positionMatches(m_keys[position], c)) {
            char16_t units[2] = {name.at(unit).unicode(), width == 2 ? name.at(unit + 1).unicode() : u'\0'};
            // The rows whose names go on with this character lie together.
            const int end = firstWhere(row + 1, hi, [&](int r) {
                QString held;
                return compareAt(nameAt(r, held), unit, units, width) > 0;
            });
            const int found = firstIn(row, end, unit + width, joining ? position : position + 1, nameAt);
            if (found >= 0)
                return found;
            row = end;
            continue;
        }
        // On to the rows of the next character that could match.
        const quint32 here = width == 2 ? (quint32(name.at(unit).unicode()) << 16) | name.at(unit + 1).unicode()
                                        : quint32(name.at(unit).unicode()) << 16;
        auto next = std::upper_bound(characters.begin(), characters.end(), here);
        quint32 target = next == characters.end() ? 0 : *next;
        const quint32 marks = unitKey(0x300);
        if (unit > 0 && here < marks && (target == 0 || marks < target))
            target = marks;
        if (target == 0)
            return -1;
        char16_t units[2];
        const int length = unitsOf(target, units);
        row = firstWhere(row + 1, hi, [&](int r) {
            QString held;
            return compareAt(nameAt(r, held), unit, units, length) >= 0;
        });
    }
    return -1;
}

int KeypadFind::find(const std::vector<Group> &groups, const NameAt &nameAt, int after) const
{
    if (m_keys.empty())
        return -1;
    for (const Group &group : groups) {
        const int end = group.first + group.count;
        const int found = firstIn(std::max(group.first, after + 1), end, 0, 0, nameAt);
        if (found >= 0)
            return found;
    }
    // Round to the first name again.
    for (const Group &group : groups) {
        const int found = firstIn(group.first, std::min(group.first + group.count, after + 1), 0, 0, nameAt);
        if (found >= 0)
            return found;
    }
    return -1;
}
