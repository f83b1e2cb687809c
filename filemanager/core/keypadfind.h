#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

// Finding a name by its first letters, as a phone's contact list does: each
// keypad digit stands for its letters (2 = a b c ... 9 = w x y z) and for
// itself, a character typed on a keyboard for itself. Case and accents don't
// count ("É" is "e"). The same key again asks for the next name of the same
// beginning; another key adds a letter to the beginning.
//
// It keeps no index of the names: the rows of a listing are sorted by UTF-16
// code unit in each group, so the names that begin with one character lie
// side by side, and a jump is a few binary searches whatever the folder's size.
class KeypadFind {
public:
    enum class KeyKind { Digit, Character };
    struct Key {
        KeyKind kind = KeyKind::Character;
        // The digit 0-9, or the character's code point.
        char32_t value = 0;
    };
    enum class Step { Narrowed, Repeated };

    // The key of a text typed: one digit is a digit key, one other character
    // (a letter of any script, a sign) a character key; anything else none.
    static bool keyOfText(QStringView typed, Key *key);

    // Adds the key: the same key as the last one repeats the search, any
    // other narrows it by one letter.
    Step press(Key key);
    void clear();
    bool isEmpty() const { return m_keys.empty(); }
    // What was typed, as the user reads it ("26", "ab").
    QString typed() const;

    // Whether the name begins as typed. The reference for find().
    bool matches(QStringView name) const;

    // A group of rows whose names are sorted by UTF-16 code unit.
    struct Group {
        int first = 0;
        int count = 0;
    };
    // The name of a row; a source that has no view at hand may fill `scratch`
    // and return a view of it.
    using NameAt = std::function<QStringView(int row, QString &scratch)>;
    // The first matching row after `after`, the groups taken in order and
    // round to the first again; -1 when no name matches.
    int find(const std::vector<Group> &groups, const NameAt &nameAt, int after) const;

    // A character with its accents and case taken off, as names are compared.
    static char32_t fold(char32_t c);

private:
    // The characters that fold to what one key stands for, in the order of
    // their UTF-16 units, as packed keys (see unitKey in the source).
    struct Position {
        Key key;
        std::vector<quint32> characters;
    };
    static bool positionMatches(const Position &position, char32_t c);
    // Every character of the first plane that matches the position, sorted.
    static std::vector<quint32> charactersOf(const Position &position);
    static const std::vector<quint32> &digitCharacters(char32_t digit);
    int firstIn(int lo, int hi, int unit, size_t position, const NameAt &nameAt) const;

    std::vector<Position> m_keys;
};
