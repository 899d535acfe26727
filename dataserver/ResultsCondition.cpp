/*
 * Translates a client's MySQL-style condition into SQLite text with bound values, in two passes.
 * The lexer first cuts the whole text into tokens closed by an End token; the parser then walks
 * that list by recursive descent, from or through and, not and comparison down to a single
 * operand. Each level hands back a piece of SQL together with its binds, and larger pieces are
 * joined so that the binds keep the order of their question marks. The innermost refusal is
 * remembered and reaches the caller as the error text, with no result.
 */
#include "ResultsCondition.h"

#include <QList>

namespace dataserver {

namespace {

/// Where the reading stopped, in one pass: a token that holds "%1" stays as it was written.
QString unexpectedAt(const QString &text, qsizetype at)
{
    return QStringLiteral("unexpected '%1' at %2").arg(text, QString::number(at));
}

// Parentheses and nots inside each other. The SQL written for each level opens two or three
// parentheses of its own, and SQLite's parser refuses a statement past about a hundred open
// symbols ("parser stack overflow"); the app's conditions nest one level at most.
constexpr int maxNesting = 8;
// The padding is built in memory up to about this length, so a short condition cannot ask for a
// huge string.
constexpr qint64 maxPadLength = 1000;
// Counts the whole token, sign and point included. A qint64 holds any 18-digit number, so
// toLongLong cannot overflow on a whole number that passed this limit.
constexpr int maxNumberDigits = 18;

// Word is a bare name or keyword. Column came between backticks and is not tried as a keyword, so
// `order` in backticks can still name a column.
enum class Tok { Word, Column, String, Number, Op, Open, Close, Comma, End };

struct Token {
    // A token left at its defaults is the end mark that the lexer appends last.
    Tok kind = Tok::End;
    QString text; // a word in lower case, a column name, a decoded string, an operator
    qsizetype at = 0;
};

bool isWordStart(QChar c)
{
    // ASCII letters only. A name with other letters has to be written between backticks.
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || c == QLatin1Char('_');
}

bool isDigit(QChar c)
{
    // QChar::isDigit would also take the digits of other scripts.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// MySQL's escapes in a quoted text; \% and \_ keep their backslash for like.
QChar unescaped(QChar c)
{
    switch (c.unicode()) {
    case 'n': return QLatin1Char('\n');
    case 't': return QLatin1Char('\t');
    case 'r': return QLatin1Char('\r');
    case 'b': return QLatin1Char('\b');
    case '0': return QChar(0);
    case 'Z': return QChar(26);
    // Every other character stands for itself, which covers the escaped quote and the escaped
    // backslash.
    default: return c;
    }
}

// One forward pass over the text with m_at as the cursor. It keeps a reference to the text, which
// must outlive it.
class Lexer {
public:
    explicit Lexer(const QString &text) : m_text(text) {}

    // On success the list ends with exactly one End token. The parser relies on that mark to look
    // at the current token without checking bounds.
    bool run(QList<Token> *tokens, QString *error)
    {
        while (true) {
            while (m_at < m_text.size() && m_text.at(m_at).isSpace())
                ++m_at;
            Token token;
            token.at = m_at;
            if (m_at >= m_text.size()) {
                tokens->append(token);
                return true;
            }
            if (!next(&token, error))
                return false;
            tokens->append(token);
        }
    }

private:
    // Chooses the token by its first character. Each branch that succeeds must move m_at forward,
    // or run would loop for ever.
    bool next(Token *token, QString *error)
    {
        const QChar c = m_text.at(m_at);
        if (isWordStart(c)) {
            const qsizetype start = m_at;
            while (m_at < m_text.size() && (isWordStart(m_text.at(m_at)) || isDigit(m_text.at(m_at))))
                ++m_at;
            token->kind = Tok::Word;
            // The word keeps the case it was written in; atWord and knownColumn do the comparing
            // without regard to case.
            token->text = m_text.mid(start, m_at - start);
            return true;
        }
        if (c == QLatin1Char('`'))
            return quotedColumn(token, error);
        if (c == QLatin1Char('\''))
            return string(token, error);
        // A minus belongs to a number only when a digit follows at once. There is no subtraction,
        // so a-1 becomes the word a and the number -1, which the parser then refuses.
        if (isDigit(c) || (c == QLatin1Char('-') && m_at + 1 < m_text.size() && isDigit(m_text.at(m_at + 1))))
            return number(token, error);
        if (c == QLatin1Char('('))
            return single(token, Tok::Open);
        if (c == QLatin1Char(')'))
            return single(token, Tok::Close);
        if (c == QLatin1Char(','))
            return single(token, Tok::Comma);
        // The two-character symbols stand first: with "<" ahead of them, "<=" would be read as "<"
        // and the "=" left over.
        for (const char *op : {"<=", ">=", "<>", "!=", "=", "<", ">"}) {
            const QLatin1String symbol(op);
            if (QStringView(m_text).mid(m_at).startsWith(symbol)) {
                token->kind = Tok::Op;
                token->text = symbol == QLatin1String("!=") ? QStringLiteral("<>") : QString(symbol);
                m_at += symbol.size();
                return true;
            }
        }
        *error = unexpectedAt(c, m_at);
        return false;
    }

    bool single(Token *token, Tok kind)
    {
        token->kind = kind;
        token->text = m_text.at(m_at++);
        return true;
    }

    bool quotedColumn(Token *token, QString *error)
    {
        // Backticks know no escapes, so the name runs to the next one. Odd characters in it do no
        // harm to the SQL, since column() accepts only names from the table's list.
        const qsizetype close = m_text.indexOf(QLatin1Char('`'), m_at + 1);
        if (close < 0 || close == m_at + 1) {
            *error = QStringLiteral("unbalanced or empty backticks at %1").arg(m_at);
            return false;
        }
        token->kind = Tok::Column;
        token->text = m_text.mid(m_at + 1, close - m_at - 1);
        m_at = close + 1;
        return true;
    }

    bool string(Token *token, QString *error)
    {
        const qsizetype start = m_at++;
        QString value;
        while (m_at < m_text.size()) {
            const QChar c = m_text.at(m_at++);
            if (c == QLatin1Char('\'')) {
                // A doubled quote is one quote of the text: 'it''s' gives it's. This test must
                // come before the quote is taken as the end.
                if (m_at < m_text.size() && m_text.at(m_at) == QLatin1Char('\'')) {
                    value += c;
                    ++m_at;
                    continue;
                }
                token->kind = Tok::String;
                token->text = value;
                return true;
            }
            // A backslash as the very last character has nothing to escape; it is added as it is
            // and the text then ends as unterminated.
            if (c == QLatin1Char('\\') && m_at < m_text.size()) {
                const QChar escaped = m_text.at(m_at++);
                // The backslash stays so that like can tell a literal % from a wildcard: a\%b
                // remains four characters long.
                if (escaped == QLatin1Char('%') || escaped == QLatin1Char('_'))
                    value += c;
                value += unescaped(escaped);
                continue;
            }
            value += c;
        }
        *error = QStringLiteral("unterminated quote at %1").arg(start);
        return false;
    }

    bool number(Token *token, QString *error)
    {
        const qsizetype start = m_at;
        if (m_text.at(m_at) == QLatin1Char('-'))
            ++m_at;
        while (m_at < m_text.size() && isDigit(m_text.at(m_at)))
            ++m_at;
        // The point counts only with a digit after it. In "5." it is left standing, and the next
        // test refuses the number.
        if (m_at + 1 < m_text.size() && m_text.at(m_at) == QLatin1Char('.') && isDigit(m_text.at(m_at + 1))) {
            ++m_at;
            while (m_at < m_text.size() && isDigit(m_text.at(m_at)))
                ++m_at;
        }
        // Refuses 5abc and 1.2.3 as a whole instead of splitting them into two tokens.
        if (m_at < m_text.size() && (isWordStart(m_text.at(m_at)) || m_text.at(m_at) == QLatin1Char('.'))) {
            *error = QStringLiteral("malformed number at %1").arg(start);
            return false;
        }
        token->kind = Tok::Number;
        token->text = m_text.mid(start, m_at - start);
        if (token->text.size() > maxNumberDigits) {
            *error = QStringLiteral("number too long at %1").arg(start);
            return false;
        }
        return true;
    }

    const QString &m_text;
    qsizetype m_at = 0;
};

// A piece of SQL with its binds; numeric when MySQL would treat it as a number.
struct Piece {
    QString sql;
    // In the order of the question marks in sql; whoever joins pieces must join both in the same
    // order.
    QVariantList binds;
    bool numeric = false;
    // A bare text or number, which orderTerms refuses as a sort term.
    bool literal = false;
};

// Whole numbers are bound as 64-bit integers and the rest as doubles: "7" gives 7, "1.5" gives
// 1.5.
QVariant numberValue(const QString &text)
{
    bool integral = false;
    const qint64 whole = text.toLongLong(&integral);
    if (integral)
        return QVariant::fromValue(whole);
    return QVariant::fromValue(text.toDouble());
}

// MySQL's like pattern (backslash escapes) in SQLite's form with ESCAPE '\'.
QString sqlitePattern(const QString &pattern)
{
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
        } else if (i + 1 == pattern.size()) {
            // A lone backslash at the end is doubled to stand for itself, as an escape with
            // nothing after it could not match.
            out += QStringLiteral("\\\\");
        } else {
            // Taking the next character here keeps pairs together: in \\% both backslashes are
            // written out and the % is still a wildcard afterwards. Before other characters the
            // backslash is dropped, so \a becomes a.
            const QChar next = pattern.at(++i);
            if (next == QLatin1Char('%') || next == QLatin1Char('_') || next == QLatin1Char('\\'))
                out += c;
            out += next;
        }
    }
    return out;
}

// SQLite's cast reads the leading number of a text and gives 0 when there is none: '12abc' is 12,
// 'crash' is 0. The cast adds no question mark, so the binds carry over unchanged.
Piece asNumber(const Piece &piece)
{
    if (piece.numeric)
        return piece;
    Piece out = piece;
    out.sql = QStringLiteral("CAST(%1 AS REAL)").arg(piece.sql);
    out.numeric = true;
    return out;
}

// Recursive descent over the token list with m_at as the cursor. It holds references to the tokens
// and the column names, so both must outlive it, and the list must end with End.
class Parser {
public:
    Parser(const QList<Token> &tokens, const QStringList &columns) : m_tokens(tokens), m_columns(columns) {}

    std::optional<SqlCondition> run(QString *error)
    {
        SqlCondition out;
        // The row filter may be missing: "order by pos limit 3" leaves where empty.
        if (!atWord("order") && !atWord("limit") && peek().kind != Tok::End) {
            const auto where = expression(0);
            if (!where)
                return fail(error);
            out.where = where->sql;
            out.whereBinds = where->binds;
        }
        if (takeWord("order")) {
            if (!takeWord("by"))
                return fail(error, QStringLiteral("'by' expected"));
            if (!orderTerms(&out))
                return fail(error);
        }
        if (takeWord("limit")) {
            const Token count = take();
            // Sign and point are refused here, and the lexer has limited the digits, so the
            // conversion below cannot fail.
            if (count.kind != Tok::Number || count.text.startsWith(QLatin1Char('-')) || count.text.contains(QLatin1Char('.')))
                return fail(error, QStringLiteral("limit wants a whole number at %1").arg(count.at));
            out.limit = count.text.toLongLong();
        }
        // Leftover tokens, such as a second order by, are an error and are not silently dropped.
        if (peek().kind != Tok::End)
            return fail(error, unexpectedAt(peek().text, peek().at));
        return out;
    }

private:
    // Ends run: a reason given here is used, otherwise the one that refuse kept from deeper down.
    std::optional<SqlCondition> fail(QString *error, const QString &reason = {})
    {
        if (!reason.isEmpty())
            m_error = reason;
        *error = m_error;
        return std::nullopt;
    }

    // Keeps the first reason, which comes from the innermost function and is the most exact.
    // Returning nullopt_t lets functions with different optional results share it.
    std::nullopt_t refuse(const QString &reason)
    {
        if (m_error.isEmpty())
            m_error = reason;
        return std::nullopt;
    }

    const Token &peek() const { return m_tokens.at(m_at); }
    // End is handed out without moving on, so m_at stays inside the list however often a function
    // takes a token too many.
    Token take() { return m_tokens.at(m_at < m_tokens.size() - 1 ? m_at++ : m_at); }
    bool atWord(const char *word) const
    {
        return peek().kind == Tok::Word && peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool takeWord(const char *word)
    {
        if (!atWord(word))
            return false;
        ++m_at;
        return true;
    }
    bool take(Tok kind)
    {
        if (peek().kind != kind)
            return false;
        ++m_at;
        return true;
    }
    QString unexpected() const
    {
        return peek().kind == Tok::End ? QStringLiteral("condition ends too early")
                                       : unexpectedAt(peek().text, peek().at);
    }

    // The or level, which binds loosest: a or b and c reads as a or (b and c). Depths 0 to 8 pass
    // and the ninth nested parenthesis is refused.
    std::optional<Piece> expression(int depth)
    {
        if (depth > maxNesting)
            return refuse(QStringLiteral("condition nested too deeply"));
        return chain("or", [this, depth] { return conjunction(depth); });
    }

    std::optional<Piece> conjunction(int depth)
    {
        return chain("and", [this, depth] { return negation(depth); });
    }

    // Terms joined by one word, written as one flat list: SQLite's parser has room for about a
    // hundred open parentheses, and a long list written as nested pairs would open one per term.
    template<typename Term>
    std::optional<Piece> chain(const char *word, Term term)
    {
        // A single term goes through unchanged, without parentheses of its own. With three terms
        // the result is (A OR B OR C).
        auto first = term();
        if (!first || !atWord(word))
            return first;
        QStringList sql{first->sql};
        Piece out;
        out.binds = first->binds;
        while (takeWord(word)) {
            const auto next = term();
            if (!next)
                return std::nullopt;
            sql.append(next->sql);
            out.binds += next->binds;
        }
        out.sql = QLatin1Char('(') + sql.join(QStringLiteral(" %1 ").arg(QString::fromLatin1(word).toUpper()))
                  + QLatin1Char(')');
        return out;
    }

    std::optional<Piece> negation(int depth)
    {
        // Tested here as well, because a row of nots calls this function again without passing
        // through expression.
        if (depth > maxNesting)
            return refuse(QStringLiteral("condition nested too deeply"));
        if (takeWord("not")) {
            // The inner call reads a whole comparison, so not a = 1 means not (a = 1).
            auto inner = negation(depth + 1);
            if (inner)
                inner->sql = QStringLiteral("(NOT %1)").arg(inner->sql);
            return inner;
        }
        // A parenthesis here opens a condition, not an operand, so (pos) = 1 is refused.
        if (take(Tok::Open)) {
            auto inner = expression(depth + 1);
            if (inner && !take(Tok::Close))
                return refuse(QStringLiteral("')' expected: ") + unexpected());
            return inner;
        }
        return comparison();
    }

    std::optional<Piece> comparison()
    {
        const auto left = operand();
        if (!left)
            return std::nullopt;
        // A not after the operand belongs to like or in; pos not = 1 is refused below.
        const bool negated = takeWord("not");
        if (takeWord("like"))
            return like(*left, negated);
        if (takeWord("in"))
            return inList(*left, negated);
        if (negated || peek().kind != Tok::Op)
            return refuse(QStringLiteral("comparison expected: ") + unexpected());
        const QString op = take().text;
        const auto right = operand();
        if (!right)
            return std::nullopt;
        Piece out;
        // One number makes the whole comparison numeric: pos < 10 becomes (CAST("pos" AS REAL) <
        // ?). Compared as text, '9' would come after '10'.
        if (left->numeric || right->numeric) {
            const Piece l = asNumber(*left), r = asNumber(*right);
            out.sql = QStringLiteral("(%1 %2 %3)").arg(l.sql, op, r.sql);
        } else {
            out.sql = QStringLiteral("(%1 %2 %3 COLLATE NOCASE)").arg(left->sql, op, right->sql);
        }
        out.binds = left->binds + right->binds;
        return out;
    }

    std::optional<Piece> like(const Piece &left, bool negated)
    {
        // The pattern must be a literal, because its escapes are rewritten here before it is
        // bound.
        const Token pattern = take();
        if (pattern.kind != Tok::String)
            return refuse(QStringLiteral("like wants a quoted pattern at %1").arg(pattern.at));
        Piece out;
        out.sql = QStringLiteral("(%1 %2LIKE ? ESCAPE '\\')").arg(left.sql, negated ? QStringLiteral("NOT ") : QString());
        out.binds = left.binds;
        out.binds.append(sqlitePattern(pattern.text));
        return out;
    }

    std::optional<Piece> inList(const Piece &left, bool negated)
    {
        if (!take(Tok::Open))
            return refuse(QStringLiteral("'(' expected after in: ") + unexpected());
        QList<Piece> items;
        // At least one item is read, so an empty list is refused.
        do {
            const Token item = take();
            if (item.kind == Tok::String)
                items.append(Piece{QStringLiteral("?"), {item.text}, false, true});
            else if (item.kind == Tok::Number)
                items.append(Piece{QStringLiteral("?"), {numberValue(item.text)}, true, true});
            else
                return refuse(QStringLiteral("in wants a list of literals at %1").arg(item.at));
        } while (take(Tok::Comma));
        if (!take(Tok::Close))
            return refuse(QStringLiteral("')' expected: ") + unexpected());
        // One number anywhere makes the whole list numeric: pos in (1, '2') casts both the column
        // and the '2'.
        bool numeric = left.numeric;
        for (const Piece &item : items)
            numeric = numeric || item.numeric;
        Piece out;
        QStringList marks;
        out.binds = left.binds;
        for (const Piece &item : items) {
            marks.append(numeric ? asNumber(item).sql : item.sql);
            out.binds += item.binds;
        }
        // SQLite takes the collation of IN from its left side, so NOCASE has to stand on the
        // subject and not on the items.
        const QString subject = numeric ? asNumber(left).sql : left.sql + QStringLiteral(" COLLATE NOCASE");
        out.sql = QStringLiteral("(%1 %2IN (%3))").arg(subject, negated ? QStringLiteral("NOT ") : QString(),
                                                       marks.join(QStringLiteral(", ")));
        return out;
    }

    std::optional<Piece> operand()
    {
        const Token token = peek();
        if (token.kind == Tok::String) {
            ++m_at;
            return Piece{QStringLiteral("?"), {token.text}, false, true};
        }
        if (token.kind == Tok::Number) {
            ++m_at;
            return Piece{QStringLiteral("?"), {numberValue(token.text)}, true, true};
        }
        // As bare words, lpad and cast are read as functions; a column of that name needs
        // backticks.
        if (atWord("lpad"))
            return lpad();
        if (atWord("cast"))
            return cast();
        return column();
    }

    std::optional<Piece> column()
    {
        const Token token = take();
        if (token.kind != Tok::Word && token.kind != Tok::Column)
            return refuse(token.kind == Tok::End ? QStringLiteral("condition ends too early")
                                                 : unexpectedAt(token.text, token.at));
        const auto known = knownColumn(token.text, m_columns);
        if (!known)
            return refuse(QStringLiteral("unknown column or word '%1'").arg(token.text));
        // The SQL gets the table's own spelling and not the client's: POS comes out as "pos".
        return Piece{QLatin1Char('"') + *known + QLatin1Char('"'), {}, false, false};
    }

    // LPAD(pos, 2, '0') turns 7 into 07 and cuts 123 to 12, as the result is exactly n characters
    // long either way.
    std::optional<Piece> lpad()
    {
        ++m_at;
        if (!take(Tok::Open))
            return refuse(QStringLiteral("'(' expected after LPAD"));
        const auto subject = column();
        if (!subject)
            return std::nullopt;
        const bool lengthFollows = take(Tok::Comma);
        // Tokens are taken first and judged together, so that one message covers a missing comma,
        // a missing length and a wrong one.
        const Token length = take();
        if (!lengthFollows || length.kind != Tok::Number || length.text.contains(QLatin1Char('.'))
            || length.text.toLongLong() < 0 || length.text.toLongLong() > maxPadLength)
            return refuse(QStringLiteral("LPAD wants a length from 0 to %1").arg(maxPadLength));
        const bool padFollows = take(Tok::Comma);
        const Token pad = take();
        if (!padFollows || pad.kind != Tok::String || !take(Tok::Close))
            return refuse(QStringLiteral("LPAD wants a quoted padding and ')'"));
        const qint64 n = length.text.toLongLong();
        const QString x = subject->sql;
        Piece out;
        if (pad.text.isEmpty()) {
            // MySQL gives NULL when there is something to pad and nothing to pad with.
            out.sql = QStringLiteral("(CASE WHEN length(%1) >= ? THEN substr(%1, 1, ?) END)").arg(x);
            out.binds = {n, n};
        } else {
            // Repeats the text until it has at least n characters; the SQL cuts off what is too
            // much. With 'ab' and n = 5 it is ababab, and the value 7 becomes abab7.
            QString padding;
            while (padding.size() < n)
                padding += pad.text;
            out.sql = QStringLiteral("(CASE WHEN length(%1) >= ? THEN substr(%1, 1, ?) ELSE substr(?, 1, ? - length(%1)) || %1 END)")
                          .arg(x);
            // In the order of the question marks: the test, the cut, the padding text and its
            // length.
            out.binds = {n, n, padding, n};
        }
        return out;
    }

    std::optional<Piece> cast()
    {
        ++m_at;
        if (!take(Tok::Open))
            return refuse(QStringLiteral("'(' expected after cast"));
        const auto subject = column();
        if (!subject)
            return std::nullopt;
        if (!takeWord("as") || !takeWord("unsigned") || !take(Tok::Close))
            return refuse(QStringLiteral("only cast(column as unsigned) is known"));
        // Marked numeric, so a comparison does not cast it a second time.
        return Piece{QStringLiteral("CAST(%1 AS INTEGER)").arg(subject->sql), {}, true, false};
    }

    bool orderTerms(SqlCondition *out)
    {
        QStringList terms;
        do {
            const auto term = operand();
            if (!term)
                return false;
            // A literal is the same for every row and would order nothing.
            if (term->literal) {
                refuse(QStringLiteral("order by wants columns, LPAD or cast"));
                return false;
            }
            QString sql = term->sql;
            if (takeWord("desc"))
                sql += QStringLiteral(" DESC");
            else if (takeWord("asc"))
                sql += QStringLiteral(" ASC");
            terms.append(sql);
            // Kept apart from the binds of where: ORDER BY follows WHERE in a statement, so these
            // have to be bound after them.
            out->orderBinds += term->binds;
        } while (take(Tok::Comma));
        out->orderBy = terms.join(QStringLiteral(", "));
        return true;
    }

    const QList<Token> &m_tokens;
    const QStringList &m_columns;
    qsizetype m_at = 0;
    QString m_error;
};

} // namespace

// Gives back the spelling of the list, which is what may go into SQL. If two names differ only in
// case, the first wins.
std::optional<QString> knownColumn(const QString &name, const QStringList &columns)
{
    for (const QString &column : columns) {
        if (column.compare(name, Qt::CaseInsensitive) == 0)
            return column;
    }
    return std::nullopt;
}

std::optional<SqlCondition> translateCondition(const QString &condition, const QStringList &columns,
                                               QString *error)
{
    // Measured in UTF-8 bytes, so letters outside ASCII count more than once.
    if (condition.toUtf8().size() > maxConditionBytes) {
        *error = QStringLiteral("condition longer than %1 bytes").arg(maxConditionBytes);
        return std::nullopt;
    }
    QList<Token> tokens;
    if (!Lexer(condition).run(&tokens, error))
        return std::nullopt;
    // Only the End token: the text was empty or blank.
    if (tokens.size() == 1) {
        *error = QStringLiteral("empty condition");
        return std::nullopt;
    }
    return Parser(tokens, columns).run(error);
}

} // namespace dataserver
