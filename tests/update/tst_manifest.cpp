/*
 * Exercises the path of an update manifest from download to decision: fetching it over HTTPS,
 * checking envelope and signature, reading one application's entry, and choosing whether an update
 * is needed. Most tests come in pairs, where the _data function fills a table and Qt Test runs the
 * function of the same name once per row. ManifestParts supplies valid JSON and each failing row
 * damages one spot, so the expected message shows which check stopped it. Messages are compared
 * word for word, so rewording an error means changing the rows too. An empty expected message
 * stands for success.
 */
#include "tst_update.h"

#include <QTcpServer>

using namespace corvane::update;
using nlohmann::json;

namespace {

// Gives the compact text that gets signed or sent. nlohmann's dump() throws on strings that are
// not UTF-8, so a row that needs such bytes has to spell out its JSON by hand.
QByteArray dump(const json &value)
{
    return QByteArray::fromStdString(value.dump());
}

// The sequence number 7 and the application name are what verifySteps() looks for after a
// successful check, so change them together.
json validPayload()
{
    return ManifestParts::payload(7, json{{"corvane-network",
                                           ManifestParts::entry(11, "zip",
                                                                QStringLiteral(
                                                                    "https://store.test/a.zip"))}});
}

} // namespace

// The rows follow the order of the checks: JSON syntax, schema, required members, key, base64,
// lengths, signature, and then the payload's own content. Where a row could fail two checks, its
// message pins down which one runs first.
void tst_Update::verifySteps_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("keys"); // 0 the test key, 1 the placeholder, 2 a key of 31 bytes
    QTest::addColumn<QString>("message");

    const QByteArray payload = dump(validPayload());
    // Parsing the signed envelope back into JSON lets a row change one member and leave the
    // others, signature included, as they were.
    const json good = json::parse(ManifestParts::envelope(payload, *_key).toStdString());
    // Edits the envelope after signing and does not sign again, so the signature still belongs to
    // the original payload.
    const auto with = [&](const char *key, json value) {
        json e = good;
        e[key] = std::move(value);
        return dump(e);
    };
    const auto without = [&](const char *key) {
        json e = good;
        e.erase(key);
        return dump(e);
    };
    // Signs whatever bytes it is given, even broken ones. Such rows pass the signature check and
    // so reach the checks on the payload's content.
    const auto signedPayload = [&](const QByteArray &bytes) {
        return ManifestParts::envelope(bytes, *_key);
    };
    json payloadSchema2 = validPayload();
    payloadSchema2["schema"] = 2;
    json seqFraction = validPayload();
    // The json library keeps 7.0 as a floating-point number, and it stays one through dump() and
    // parse(). The value equals 7, yet the row "seq 7.0" expects it to be refused.
    seqFraction["seq"] = 7.0;
    json appsArray = validPayload();
    appsArray["apps"] = json::array();
    QByteArray flipped = payload;
    // Flips the lowest bit of the sixth byte. The result is encoded again as proper base64, so the
    // damage gets past the decoder and has to be caught by the signature.
    flipped[5] = char(flipped[5] ^ 0x01);
    json flippedEnvelope = good;
    flippedEnvelope["payload"] = flipped.toBase64().toStdString();
    const std::string sig = good["sig"].get<std::string>();

    QTest::newRow("valid") << dump(good) << 0 << QString();
    // The envelope's schema is compared by value, so 1.0 passes, unlike the payload's seq, which
    // must be stored as an integer.
    QTest::newRow("schema 1.0 is the number 1") << with("schema", 1.0) << 0 << QString();
    QTest::newRow("syntax error") << QByteArray("{\"schema\":1,") << 0
                                  << "The update manifest is not valid JSON.";
    QTest::newRow("array") << QByteArray("[1]") << 0 << "The update manifest is not an object.";
    // The envelope schema is judged before the signature: the message is about the schema although
    // the payload and its signature still match.
    QTest::newRow("schema 2 with a good signature")
        << with("schema", 2) << 0 << "The update manifest has an unknown schema.";
    QTest::newRow("schema as text")
        << with("schema", "1") << 0 << "The update manifest has an unknown schema.";
    QTest::newRow("no sig") << without("sig") << 0 << "The update manifest is incomplete.";
    QTest::newRow("payload a number")
        << with("payload", 5) << 0 << "The update manifest is incomplete.";
    QTest::newRow("unknown key") << with("key_id", "apps-2") << 0
                                 << "The update manifest is signed with an unknown key (apps-2).";
    // Both faults are present here: the envelope names apps-2 and the only configured key is the
    // placeholder. The key name must be looked up first, so the unknown key is reported.
    QTest::newRow("unknown key before placeholder")
        << with("key_id", "apps-2") << 1
        << "The update manifest is signed with an unknown key (apps-2).";
    QTest::newRow("placeholder key")
        << dump(good) << 1
        << "The update signing key is not configured in this build; updates are refused.";
    QTest::newRow("sig not base64")
        << with("sig", "not*base64") << 0 << "The update manifest is not valid base64.";
    // 64 bytes encode to 88 base64 characters, of which the last two are "=". Cutting two
    // characters removes just the padding and leaves all the data in place.
    QTest::newRow("sig without padding") << with("sig", sig.substr(0, sig.size() - 2)) << 0
                                         << "The update manifest is not valid base64.";
    // Four characters need no padding and would decode in the URL-safe alphabet, so the alphabet
    // is the one thing wrong with this text.
    QTest::newRow("payload url-safe alphabet")
        << with("payload", "-_-_") << 0 << "The update manifest is not valid base64.";
    // The envelope is valid here. The fault lies in the configured key, which is proper base64 but
    // decodes to 31 bytes.
    QTest::newRow("trusted key 31 bytes")
        << dump(good) << 2 << "The trusted key apps-1 is not 32 bytes.";
    // 63 bytes encode to 84 characters without padding, so the base64 check passes and the length
    // check has to refuse it.
    QTest::newRow("sig 63 bytes") << with("sig", QByteArray(63, 'x').toBase64().toStdString()) << 0
                                  << "The update signature has the wrong length.";
    QTest::newRow("one flipped bit")
        << dump(flippedEnvelope) << 0
        << "The update manifest signature is wrong; it was not trusted.";
    QTest::newRow("payload not json")
        << signedPayload("nope") << 0 << "The update payload is not valid JSON.";
    // The byte 0xff cannot occur in UTF-8. The payload is otherwise well-formed JSON and correctly
    // signed, so the encoding alone must make the parser refuse it.
    QTest::newRow("payload not utf-8") << signedPayload("{\"schema\":1,\"x\":\"\xff\"}") << 0
                                       << "The update payload is not valid JSON.";
    QTest::newRow("payload array")
        << signedPayload("[]") << 0 << "The update payload is not an object.";
    QTest::newRow("payload schema 2")
        << signedPayload(dump(payloadSchema2)) << 0 << "The update payload has an unknown schema.";
    QTest::newRow("seq 7.0") << signedPayload(dump(seqFraction)) << 0
                             << "The update payload is incomplete.";
    QTest::newRow("apps an array")
        << signedPayload(dump(appsArray)) << 0 << "The update payload is incomplete.";
}

// Builds a verifier that knows one key, apps-1, and runs it on the row's envelope. Either outcome
// is compared with the expected message, so a manifest that passes when it should fail is caught
// just like the reverse.
void tst_Update::verifySteps()
{
    QFETCH(QByteArray, body);
    QFETCH(int, keys);
    QFETCH(QString, message);
    QString key = _key->publicKeyBase64();
    if (keys == 1)
        key = ManifestVerifier::kPlaceholderKey;
    // Valid base64 of the wrong length, so the key decodes and then fails on its size.
    if (keys == 2)
        key = QString::fromLatin1(QByteArray(31, 'k').toBase64());
    const ManifestVerifier verifier({{QStringLiteral("apps-1"), key}});
    try {
        const Manifest manifest = wait(verifier.verify(QString::fromUtf8(body)));
        // Reached only when verify() did not throw. A row that expects an error fails here,
        // because its message is not empty.
        QCOMPARE(QString(), message);
        QCOMPARE(manifest.seq, 7);
        QVERIFY(manifest.apps.contains("corvane-network"));
    } catch (const ManifestException &e) {
        QCOMPARE(e.message, message);
    }
}

// A row uses either patch, to alter a valid entry, or member, to replace the entry altogether.
// Patches follow JSON merge patch rules: objects merge level by level, null removes a key, and
// other values, arrays included, replace what was there.
void tst_Update::appEntryFields_data()
{
    QTest::addColumn<QByteArray>("member"); // replaces the whole member; "absent" leaves it out
    QTest::addColumn<QByteArray>("patch");  // merge patch on the valid member
    QTest::addColumn<QString>("message");   // empty: read; "none": no entry
    QTest::addColumn<QString>("sha");
    QTest::addColumn<int>("withdrawnCount");

    const QString sha = sha256Hex("zip");
    const QByteArray upper = sha.toUpper().toLatin1();
    QTest::newRow("valid") << QByteArray() << QByteArray("{}") << QString() << sha << 0;
    // Upper-case digits are accepted but must come back in lower case, as the expected value is
    // the lower-case hash.
    QTest::newRow("sha upper-case kept lower")
        << QByteArray() << "{\"latest\":{\"zip_sha256\":\"" + upper + "\"}}" << QString() << sha
        << 0;
    // Still hexadecimal but one digit short, so only the length can be at fault. The next row does
    // the same with one digit too many.
    QTest::newRow("sha 63 digits")
        << QByteArray() << "{\"latest\":{\"zip_sha256\":\"" + upper.left(63) + "\"}}"
        << "The release has no valid sha256." << QString() << 0;
    QTest::newRow("sha 65 digits")
        << QByteArray() << "{\"latest\":{\"zip_sha256\":\"" + upper + "0\"}}"
        << "The release has no valid sha256." << QString() << 0;
    QTest::newRow("sha not hex") << QByteArray()
                                 << "{\"latest\":{\"zip_sha256\":\"" + QByteArray(64, 'g') + "\"}}"
                                 << "The release has no valid sha256." << QString() << 0;
    // Zero is present and is an integer, so it gets the message about an invalid size instead of
    // the one about a missing member.
    QTest::newRow("size 0") << QByteArray() << QByteArray("{\"latest\":{\"zip_size\":0}}")
                            << "The release has no valid size." << QString() << 0;
    // null in a merge patch deletes zip_size, so the reader sees an entry without it, not one
    // holding null.
    QTest::newRow("size missing") << QByteArray() << QByteArray("{\"latest\":{\"zip_size\":null}}")
                                  << "The manifest is missing \"zip_size\"." << QString() << 0;
    // Numbers must be stored as integers. 3.0 equals the real size of 3, but it is reported as if
    // the member were missing, and the same holds for build 11.0 below.
    QTest::newRow("size 3.0") << QByteArray() << QByteArray("{\"latest\":{\"zip_size\":3.0}}")
                              << "The manifest is missing \"zip_size\"." << QString() << 0;
    QTest::newRow("build 11.0") << QByteArray() << QByteArray("{\"latest\":{\"build\":11.0}}")
                                << "The manifest is missing \"build\"." << QString() << 0;
    QTest::newRow("build as text") << QByteArray() << QByteArray("{\"latest\":{\"build\":\"11\"}}")
                                   << "The manifest is missing \"build\"." << QString() << 0;
    QTest::newRow("empty version") << QByteArray() << QByteArray("{\"latest\":{\"version\":\"\"}}")
                                   << "The manifest is missing \"version\"." << QString() << 0;
    QTest::newRow("no bundle_id") << QByteArray() << QByteArray("{\"bundle_id\":null}")
                                  << "The manifest is missing \"bundle_id\"." << QString() << 0;
    QTest::newRow("latest not an object") << QByteArray() << QByteArray("{\"latest\":5}")
                                          << "The app has no latest release." << QString() << 0;
    // An optional part of the wrong type counts as absent and the entry is still read, whereas a
    // wrong latest in the row above refuses the whole entry.
    QTest::newRow("minimum not an object is absent")
        << QByteArray() << QByteArray("{\"minimum\":\"12\"}") << QString() << sha << 0;
    QTest::newRow("withdrawn not an array is empty")
        << QByteArray() << QByteArray("{\"withdrawn\":{\"build\":10}}") << QString() << sha << 0;
    // The number and the text are passed over and the one object is kept, hence a count of 1.
    QTest::newRow("withdrawn non-objects skipped")
        << QByteArray() << QByteArray("{\"withdrawn\":[1,\"x\",{\"build\":10}]}") << QString()
        << sha << 1;
    // Skipping covers only items that are not objects. An object without a build makes the whole
    // entry unreadable.
    QTest::newRow("withdrawn without build")
        << QByteArray() << QByteArray("{\"withdrawn\":[{\"reason\":\"x\"}]}")
        << "The manifest is missing \"build\"." << QString() << 0;
    // An absent member and a null one both mean that there is no entry, which is not an error. Any
    // other value that is not an object, as in the last row, throws.
    QTest::newRow("member absent")
        << QByteArray("absent") << QByteArray() << "none" << QString() << 0;
    QTest::newRow("member null") << QByteArray("null") << QByteArray() << "none" << QString() << 0;
    QTest::newRow("member not an object")
        << QByteArray("[]") << QByteArray() << "The entry for corvane-network is not readable."
        << QString() << 0;
}

// Builds a Manifest directly, without envelope or signature, and reads the application's entry
// from it. The three outcomes are an entry, no entry ("none") and an exception, and the message
// column tells which one the row expects.
void tst_Update::appEntryFields()
{
    QFETCH(QByteArray, member);
    QFETCH(QByteArray, patch);
    QFETCH(QString, message);
    QFETCH(QString, sha);
    QFETCH(int, withdrawnCount);

    json entry = ManifestParts::entry(11, "zip", QStringLiteral("https://store.test/a.zip"));
    // Rows that replace the whole member leave patch empty, and an empty text is not valid JSON,
    // so it must not reach parse().
    if (!patch.isEmpty())
        entry.merge_patch(json::parse(patch.toStdString()));
    json apps{{"other-app", 5}}; // a malformed entry of another application never matters
    if (member.isEmpty())
        apps["corvane-network"] = entry;
    else if (member != "absent")
        apps["corvane-network"] = json::parse(member.toStdString());

    const Manifest manifest{1, apps};
    try {
        const auto read = manifest.appEntry();
        // Getting here means nothing was thrown, so a row that expects an error text must fail.
        // The next line then separates an entry from "none".
        QVERIFY(message.isEmpty() || message == QStringLiteral("none"));
        QCOMPARE(read.has_value(), message.isEmpty());
        if (read) {
            QCOMPARE(read->latest.zipSha256, sha);
            QCOMPARE(read->latest.build, 11);
            // The length of the text "zip", which was passed in as the archive's content.
            QCOMPARE(read->latest.zipSize, 3);
            QCOMPARE(read->latest.notes, QStringLiteral("Faster start."));
            // Holds for each row that yields an entry, including the one whose minimum is a text
            // and is therefore ignored.
            QVERIFY(!read->minimum);
            QCOMPARE(read->withdrawn.size(), withdrawnCount);
        }
    } catch (const ManifestException &e) {
        QCOMPARE(e.message, message);
    }
}

// The running build is 10 in these rows and the entry offers build 11 unless patched. Reasons to
// block are tried in a fixed order: the manifest's minimum, a withdrawn build, the server's
// minimum, the server's refusal. Only when none applies does a newer latest build give an optional
// update. The release is chosen separately, so an update can be mandatory with nothing to offer.
void tst_Update::decideRules_data()
{
    QTest::addColumn<QByteArray>("patch");  // on an entry with latest build 11; "none": no entry
    QTest::addColumn<int>("serverMinimum"); // -1: none
    QTest::addColumn<QVariant>("refusal");  // null: none
    QTest::addColumn<int>("need");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("releaseBuild"); // -1: none

    const int none = int(UpdateNeed::None), optional = int(UpdateNeed::Optional),
              mandatory = int(UpdateNeed::Mandatory);
    const QVariant noRefusal;
    QTest::newRow("nothing read") << QByteArray("none") << -1 << noRefusal << none << QString()
                                  << -1;
    QTest::newRow("latest equal") << QByteArray("{\"latest\":{\"build\":10}}") << -1 << noRefusal
                                  << none << QString() << -1;
    QTest::newRow("latest lower") << QByteArray("{\"latest\":{\"build\":9}}") << -1 << noRefusal
                                  << none << QString() << -1;
    QTest::newRow("latest greater")
        << QByteArray("{}") << -1 << noRefusal << optional << QString() << 11;
    // Build 10 is below 12, so the update is mandatory. The release on offer is still 11, because
    // it only has to be newer than the running build and need not reach the minimum.
    QTest::newRow("minimum 12, no reason")
        << QByteArray("{\"minimum\":{\"build\":12}}") << -1 << noRefusal << mandatory
        << "This version is no longer supported (build 10, minimum 12)." << 11;
    QTest::newRow("minimum with reason")
        << QByteArray("{\"minimum\":{\"build\":11,\"reason\":\"Security fix.\"}}") << -1
        << noRefusal << mandatory << "Security fix." << 11;
    // The minimum is inclusive: 10 is not below 10, so nothing blocks and the newer build 11 stays
    // optional.
    QTest::newRow("minimum equal does not block") << QByteArray("{\"minimum\":{\"build\":10}}")
                                                  << -1 << noRefusal << optional << QString() << 11;
    // The item for build 9 comes first and must be passed over, as only an item for the running
    // build counts.
    QTest::newRow("withdrawn with reason")
        << QByteArray("{\"withdrawn\":[{\"build\":9},{\"build\":10,\"reason\":\"Loses edits.\"}]}")
        << -1 << noRefusal << mandatory << "Loses edits." << 11;
    // Two items name build 10 and the first wins. It has no reason, so the default text appears
    // and not the "x" of the second.
    QTest::newRow("withdrawn without reason")
        << QByteArray("{\"withdrawn\":[{\"build\":10},{\"build\":10,\"reason\":\"x\"}]}") << -1
        << noRefusal << mandatory << "This version (build 10) has been withdrawn." << 11;
    // The running build is withdrawn and also the latest, so the user is blocked while no newer
    // release exists.
    QTest::newRow("withdrawn while current")
        << QByteArray("{\"latest\":{\"build\":10},\"withdrawn\":[{\"build\":10}]}") << -1
        << noRefusal << mandatory << "This version (build 10) has been withdrawn." << -1;
    // Withdrawing build 11 takes away the offer and leaves build 10 alone, so no update is needed.
    QTest::newRow("withdrawn latest is not offered")
        << QByteArray("{\"withdrawn\":[{\"build\":11,\"reason\":\"Crashes.\"}]}") << -1 << noRefusal
        << none << QString() << -1;
    // Both rules meet: 10 is below the minimum of 11, but build 11 is itself withdrawn and must
    // not be offered.
    QTest::newRow("withdrawn latest while blocked")
        << QByteArray("{\"minimum\":{\"build\":11},\"withdrawn\":[{\"build\":11}]}") << -1
        << noRefusal << mandatory << "This version is no longer supported (build 10, minimum 11)."
        << -1;
    QTest::newRow("minimum before withdrawn")
        << QByteArray("{\"minimum\":{\"build\":12,\"reason\":\"Too "
                      "old.\"},\"withdrawn\":[{\"build\":10,\"reason\":\"Broken.\"}]}")
        << -1 << noRefusal << mandatory << "Too old." << 11;
    // Three reasons apply at once, and the withdrawal's text must win over the server's minimum of
    // 11 and its refusal.
    QTest::newRow("withdrawn before server minimum")
        << QByteArray("{\"withdrawn\":[{\"build\":10,\"reason\":\"Broken.\"}]}") << 11
        << QVariant(QStringLiteral("Refused.")) << mandatory << "Broken." << 11;
    // What the server says counts even when no manifest entry was read. The update is then
    // mandatory without a release.
    QTest::newRow("server minimum 11, no entry")
        << QByteArray("none") << 11 << noRefusal << mandatory
        << "The server requires build 11 or newer (this is build 10)." << -1;
    QTest::newRow("server minimum 10 does not block")
        << QByteArray("none") << 10 << noRefusal << none << QString() << -1;
    QTest::newRow("server minimum before refusal")
        << QByteArray("none") << 12 << QVariant(QStringLiteral("Refused.")) << mandatory
        << "The server requires build 12 or newer (this is build 10)." << -1;
    // This variant holds an empty text, which differs from the null noRefusal. An empty refusal
    // still blocks, with a default reason.
    QTest::newRow("empty refusal") << QByteArray("none") << -1 << QVariant(QString()) << mandatory
                                   << "The server refused this version." << -1;
    QTest::newRow("refusal text") << QByteArray("{}") << -1
                                  << QVariant(QStringLiteral("Please update.")) << mandatory
                                  << "Please update." << 11;
}

void tst_Update::decideRules()
{
    QFETCH(QByteArray, patch);
    QFETCH(int, serverMinimum);
    QFETCH(QVariant, refusal);
    QFETCH(int, need);
    QFETCH(QString, reason);
    QFETCH(int, releaseBuild);

    std::optional<AppEntry> entry;
    if (patch != "none") {
        json e = ManifestParts::entry(11, "zip", QStringLiteral("https://store.test/a.zip"));
        e.merge_patch(json::parse(patch.toStdString()));
        entry = AppEntry::fromJson(e);
    }
    const UpdateDecision d = decide(entry,
                                    serverMinimum < 0 ? std::nullopt
                                                      : std::optional<qint64>(serverMinimum),
                                    refusal.isNull() ? std::nullopt
                                                     : std::optional<QString>(refusal.toString()));
    QCOMPARE(int(d.need), need);
    QCOMPARE(d.reason, reason);
    QCOMPARE(d.release ? int(d.release->build) : -1, releaseBuild);
}

// Valid texts come in groups of four characters from the standard alphabet, padded only at the
// end. Each refused row breaks one such rule that a lenient decoder might overlook.
void tst_Update::strictBase64_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("bytes");
    // Empty input succeeds with empty bytes, which is why the result is an optional: failure must
    // look different from an empty value.
    QTest::newRow("empty") << QByteArray() << true << QByteArray();
    QTest::newRow("one pad") << QByteArray("YWI=") << true << QByteArray("ab");
    QTest::newRow("two pads") << QByteArray("YQ==") << true << QByteArray("a");
    QTest::newRow("no pad") << QByteArray("YWJj") << true << QByteArray("abc");
    QTest::newRow("missing pad") << QByteArray("YQ") << false << QByteArray();
    // Both halves are valid alone, but padding may not be followed by more data.
    QTest::newRow("pad inside") << QByteArray("YQ==YWJj") << false << QByteArray();
    QTest::newRow("three pads") << QByteArray("Y===") << false << QByteArray();
    QTest::newRow("white space") << QByteArray("YW Jj") << false << QByteArray();
    QTest::newRow("line break") << QByteArray("YWJj\n") << false << QByteArray();
    // With the standard alphabet this would be "+/8=", which is well formed, so only the two
    // URL-safe characters are at fault.
    QTest::newRow("url alphabet") << QByteArray("-_8=") << false << QByteArray();
    // "R" is 010001, where "Q" in the valid "YQ==" is 010000. Both give the byte "a", but here the
    // four unused bits are 0001 instead of zero. Refusing it leaves one accepted text for each
    // value.
    QTest::newRow("stray bits") << QByteArray("YR==") << false << QByteArray();
}

void tst_Update::strictBase64()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(QByteArray, bytes);
    const auto decoded = strictBase64Decode(text);
    QCOMPARE(decoded.has_value(), valid);
    if (valid)
        QCOMPARE(*decoded, bytes);
}

// The limit is inclusive: 1024 * 1024 = 1048576 bytes pass and one more is refused.
void tst_Update::manifestSizeLimit_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("message");
    QTest::newRow("exactly 1 MiB") << 1048576 << QString();
    QTest::newRow("one byte more") << 1048577 << "The update manifest is too large.";
}

// Calls the download step by itself, so the body need not be JSON. It is plain ASCII, which makes
// the character count of the returned string equal to the byte count sent.
void tst_Update::manifestSizeLimit()
{
    QFETCH(int, size);
    QFETCH(QString, message);
    _store->setRoute(QStringLiteral("/big.json"), {200, QByteArray(size, 'a')});
    auto updater = makeUpdater();
    QString body;
    try {
        body = wait(updater->_httpGet(_store->url(QStringLiteral("/big.json"))));
    } catch (const UpdateException &e) {
        QCOMPARE(e.message, message);
        return;
    }
    // Reached only when the download succeeded, so the oversized row fails here if the limit is
    // not applied.
    QCOMPARE(QString(), message);
    QCOMPARE(body.size(), size);
}

// A message ending in "(" is followed by details from the network or TLS layer. These vary between
// systems, so only the fixed beginning is written out.
void tst_Update::manifestTransportFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // the whole message, or its start when it ends in "("
    QTest::newRow("plain http") << "http"
                                << "The update address is not a secure web address.";
    QTest::newRow("status 404") << "404"
                                << "The update store answered 404.";
    // The target /ok answers 200, so seeing 302 in the message shows that the redirect was not
    // followed.
    QTest::newRow("redirect elsewhere") << "redirect"
                                        << "The update store answered 302.";
    QTest::newRow("no head in time") << "stall-head"
                                     << "The update store did not answer in time.";
    QTest::newRow("body stops") << "stall-body"
                                << "The update store did not answer in time.";
    QTest::newRow("nobody listening") << "refused"
                                      << "Cannot reach the update store (";
    QTest::newRow("system roots only") << "untrusted"
                                       << "The update store could not be trusted (";
}

// Most kinds double as the path to request. The kinds http, refused and untrusted put another
// address in its place further down, and /404 is deliberately given no route.
void tst_Update::manifestTransportFailures()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    _store->setRoute(QStringLiteral("/stall-head"), {200, "{}", HttpsStore::Mode::StallHead});
    _store->setRoute(QStringLiteral("/stall-body"),
                     {200, QByteArray(4000, ' '), HttpsStore::Mode::StallBody});
    _store->setRoute(QStringLiteral("/ok"), {200, "{}"});
    _store->setRoute(QStringLiteral("/redirect"), {302,
                                                   {},
                                                   HttpsStore::Mode::Normal,
                                                   _store->url(QStringLiteral("/ok")).toUtf8()});
    auto updater = makeUpdater();
    QString address = _store->url(QStringLiteral("/") + kind);
    if (kind == QStringLiteral("http"))
        address = QStringLiteral("http://127.0.0.1:1/manifest.json");
    if (kind == QStringLiteral("refused")) {
        QTcpServer closed;
        // Listening without a port number lets the system pick a free one. Closing the socket then
        // leaves an address where a connection is refused.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close(); // nobody listens there any more
        address = QStringLiteral("https://127.0.0.1:%1/manifest.json").arg(port);
    }
    if (kind == QStringLiteral("untrusted")) {
        // These options set nothing but the address, so this updater runs on defaults and has to
        // reject the certificate of a store that makeUpdater()'s updater can reach.
        Updater::Options options;
        options.manifestAddress = _store->url(QStringLiteral("/ok"));
        updater = std::make_unique<Updater>(std::move(options));
        address = _store->url(QStringLiteral("/ok"));
    }
    const QString failure = failureOf(updater->_httpGet(address));
    // The closing ")." is checked as well, so the details have to sit inside the brackets.
    if (message.endsWith(u'('))
        QVERIFY2(failure.startsWith(message) && failure.endsWith(QStringLiteral(").")),
                 qPrintable(failure));
    else
        QCOMPARE(failure, message);
}
