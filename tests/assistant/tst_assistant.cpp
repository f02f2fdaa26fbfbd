// The assistant's controller and page: against the development server's streaming Ask on
// 127.0.0.1, and against an in-memory care client where the order of late chunks must be exact.
#include "fakes/app_time.h"
#include "fakes/dev_session.h"
#include "fakes/fake_care_api.h"
#include "fakes/fake_portal.h"
#include "fakes/wait.h"

#include "controls/corvane_banner.h"
#include "controls/corvane_button.h"
#include "controls/corvane_chip.h"
#include "controls/corvane_label.h"
#include "controls/corvane_selectable_text.h"
#include "controls/corvane_text_field.h"
#include "state/ai_controller.h"
#include "state/portal.h"
#include "state/timing.h"
#include "theme/corvane_theme.h"
#include "ui/assistant/ai_page.h"

#include "dev_server.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace api = corvane::api;
namespace care = corvane::care::v1;
namespace devserver = corvane::devserver;
namespace state = corvane::state;
namespace ui = corvane::ui;
using corvane::testing::FakeCareApi;
using corvane::testing::wait;
using state::AiController;

// QTest columns store their values by meta type, and the chunk table further down has a column
// holding a list of these pointers. The macro must stand at global scope, so it comes before the
// anonymous namespace.
Q_DECLARE_METATYPE(std::shared_ptr<const corvane::care::v1::AskChunk>)

namespace {

using Window = corvane::testing::TestWindow;

// A development server whose answers stream `delayMs` apart, and a care client for it.
struct AskSession : corvane::testing::DevSession {
    // The 5 ms default gets a test through a whole answer quickly. Tests that must act while the
    // answer is still streaming pass 150 or 200, and tests about the daily limit pass 1 or 0
    // questions.
    explicit AskSession(int delayMs = 5, int questions = 20,
                        const std::function<void(devserver::PortalData &)> &prepare = {})
        : DevSession(options(delayMs, questions), prepare)
    {}
    // Static because the constructor calls it to build the argument for the base class, before any
    // object exists. It starts from the base options and changes just the chunk delay and the
    // daily allowance.
    static devserver::DevServerOptions options(int delayMs, int questions)
    {
        auto o = DevSession::options(24, 4);
        o.askChunkDelayMs = delayMs;
        o.questionsPerDay = questions;
        return o;
    }
    // Returns what actually arrived at the server as copies, so a test can check trimming and
    // conversation ids as sent and not as the controller reports them. Each recorded "Ask" call is
    // taken to hold an AskRequest.
    std::vector<care::AskRequest> asks() const
    {
        std::vector<care::AskRequest> requests;
        for (const auto &call : server.calls("Ask"))
            requests.push_back(*call.requestAs<care::AskRequest>());
        return requests;
    }
};

// Builds one piece of a streamed answer. An empty string leaves its field at the protobuf default,
// so chunk("Hello ") is text only, and chunk("", "lineup") is a tool hint that adds no text. The
// pointers must be zero-terminated strings, never null.
std::shared_ptr<const care::AskChunk> chunk(const char *text, const char *tool = "",
                                            bool done = false, const char *conversation = "",
                                            const char *error = "")
{
    auto c = std::make_shared<care::AskChunk>();
    c->set_text(text);
    c->set_tool(tool);
    c->set_done(done);
    c->set_conversation_id(conversation);
    c->set_error(error);
    return c;
}

// Nothing more happens within a short while.
void settle()
{
    // This is app time: at the factor of 0.01 set in initTestCase, 20,000 ms come to 200 ms, which
    // outlasts the 150 ms chunk delay of the cancelling tests. A shorter wait could end before a
    // stray chunk had its chance to arrive.
    corvane::testing::letAppTimePass(std::chrono::milliseconds(20000));
}

// A portal (never started) over the in-memory care client, for pages that need one.
struct FakePortal : corvane::testing::FakePortal {
    // The page loads the assistant by itself, and a loaded allowance of zero would make the
    // controller refuse the question these tests go on to ask.
    FakePortal() { api->assistant.set_questions_left_today(10); }
};

// The list must not be empty, as back() has no defined result then. An accepted ask() adds the
// question and its still empty answer together before it returns, so this can be called straight
// afterwards, without waiting for a chunk.
const state::ChatMessage &answer(const AiController &c)
{
    return c.messages().back();
}

} // namespace

// QTest runs the private slots in the order they are declared and calls a slot ending in _data
// first to fill the table for the test of the same name. Each test builds its own client or
// session, so what the tests have in common is process-wide state: the timing factor, the
// brightness override and the clipboard.
class tst_Assistant : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void answerGrowsChunkByChunk();
    void followUpSendsTheConversationIdBack();
    void newConversationWhileStreamingCancelsOnTheWire();
    void lateChunksOfAnAbandonedStreamAreDropped();
    void streamFailingHalfWayKeepsTheText();
    void chunksApplyInOrder_data();
    void chunksApplyInOrder();
    void allowanceAfterAFailedRefresh_data();
    void allowanceAfterAFailedRefresh();
    void allowanceNeverGoesBelowZero();
    void ignoredQuestionsChangeNothing();
    void loadFailureStillAllowsAsking();
    void disposeWhileStreamingChangesNothing();

    void startersGroupInOrderOfFirstAppearance();
    void sendingEmptiesTheField_data();
    void sendingEmptiesTheField();
    void usedUpAllowanceDisablesAsking();
    void bubblesShowHintsTextAndFailure();
    void growingTextKeepsTheSelection();
    void copyTakesTheWholeAnswer();
    void changesReachTheScreenOncePerFrame();
    void longAnswerShowsInFinalParts();
    void answerWithoutSpacesShowsInFinalParts_data();
    void answerWithoutSpacesShowsInFinalParts();
    void finalisingAPartKeepsTheSelection_data();
    void finalisingAPartKeepsTheSelection();
};

void tst_Assistant::initTestCase()
{
    // Both settings are global and must be in place before the first page is built. The fixed
    // brightness keeps the palette the same on every machine, which the colour check in
    // streamFailingHalfWayKeepsTheText compares against.
    state::Timing::setFactor(0.01);
    CorvaneTheme::setBrightnessOverride(CorvaneBrightness::Light);
}

void tst_Assistant::cleanupTestCase()
{
    // The factor is static state, so it outlives this object unless it is put back.
    state::Timing::setFactor(1.0);
}

// ---- controller against the development server

void tst_Assistant::answerGrowsChunkByChunk()
{
    AskSession session;
    AiController controller(session.portal->api());
    wait(controller.load());
    QCOMPARE(controller.questionsLeft(), std::optional<int>(20));
    QList<qsizetype> lengths;
    // Connected after load() so that the lengths come from this question alone. The size check
    // makes sure that the last message is the answer before its text is measured.
    connect(&controller, &AiController::changed, &controller, [&] {
        if (controller.messages().size() == 2)
            lengths.append(answer(controller).text.size());
    });

    // Waiting on the result of ask() covers the allowance read that follows the answer as well,
    // which is why 19 can be checked below without polling. The spaces around the question must be
    // gone both from the message and from the request.
    wait(controller.ask(QStringLiteral("  How many channels do we carry?  ")));
    QCOMPARE(controller.messages().size(), size_t(2));
    QCOMPARE(controller.messages()[0].text, QStringLiteral("How many channels do we carry?"));
    QVERIFY(controller.messages()[0].fromUser);
    const auto &a = answer(controller);
    QVERIFY(!a.fromUser);
    QVERIFY(a.done);
    QVERIFY(a.error.isEmpty());
    QCOMPARE(a.tools, (QStringList{QStringLiteral("lineup"), QStringLiteral("activations")}));
    QVERIFY(a.text.startsWith(QStringLiteral("You asked: \"How many channels do we carry?\". ")));
    QVERIFY(a.text.endsWith(QStringLiteral("These are sample figures.")));
    QVERIFY(!controller.busy());
    QCOMPARE(controller.questionsLeft(), std::optional<int>(19)); // read again from the service
    // The screen saw the answer grow.
    QVERIFY(std::is_sorted(lengths.begin(), lengths.end()));
    // Being sorted is not enough, since a single jump to the full text or a run of equal lengths
    // would pass too. The set drops repeats, such as those from tool hints that add no text, so at
    // least four different lengths means the text really grew in steps.
    QVERIFY(std::set<qsizetype>(lengths.begin(), lengths.end()).size() >= 4);
    QCOMPARE(session.asks().at(0).question(), "How many channels do we carry?");
}

void tst_Assistant::followUpSendsTheConversationIdBack()
{
    AskSession session;
    AiController controller(session.portal->api());
    // Each question is waited for, because one asked while another is still streaming is ignored
    // and would never reach the server.
    wait(controller.ask(QStringLiteral("First question")));
    const QString first = controller.conversationId();
    QVERIFY(!first.isEmpty());
    wait(controller.ask(QStringLiteral("And a follow-up")));
    controller.newConversation();
    QVERIFY(controller.conversationId().isEmpty());
    wait(controller.ask(QStringLiteral("Something new")));
    const auto asks = session.asks();
    QCOMPARE(asks.size(), size_t(3));
    // A conversation begins with an empty id; the service assigns one in its answer, and the
    // controller sends it back until newConversation() clears it. The three requests should
    // therefore carry nothing, the first id, and nothing again.
    QCOMPARE(asks[0].conversation_id(), "");
    QCOMPARE(QString::fromStdString(asks[1].conversation_id()), first);
    QCOMPARE(asks[2].conversation_id(), "");
    QVERIFY(controller.conversationId() != first);
}

void tst_Assistant::newConversationWhileStreamingCancelsOnTheWire()
{
    // With 150 ms between chunks the answer is still open when the new conversation starts.
    AskSession session(150);
    AiController controller(session.portal->api());
    controller.ask(QStringLiteral("Tell me about my network"));
    // Text on the screen side proves that the server is already streaming, so there is a running
    // call to cancel. Without this wait the question might be dropped before the server had seen
    // it.
    QTRY_VERIFY(!answer(controller).text.isEmpty());
    QVERIFY(controller.busy());

    controller.newConversation();
    // The controller has to be reset by the time newConversation() returns, so these checks do not
    // poll. The server learns of the cancellation over the connection a little later, so that
    // check does.
    QVERIFY(controller.messages().empty());
    QVERIFY(!controller.busy());
    QVERIFY(controller.canAsk());
    QTRY_COMPARE(session.server.cancelledCount("Ask"), 1);
    // Created only now, so that the notification from newConversation() itself is not counted and
    // any signal from here on would come from the abandoned stream.
    QSignalSpy changed(&controller, &AiController::changed);
    settle(); // longer than the server's pause between two chunks
    QCOMPARE(changed.count(), 0);
    QVERIFY(controller.messages().empty());
    QVERIFY(controller.conversationId().isEmpty());
}

void tst_Assistant::lateChunksOfAnAbandonedStreamAreDropped()
{
    // Declared before the controller and so destroyed after it: the controller holds a pointer to
    // this client for its whole life.
    FakeCareApi api;
    api.assistant.set_questions_left_today(5);
    AiController controller(&api);
    wait(controller.load());
    controller.ask(QStringLiteral("old question"));
    QCOMPARE(api.askStreams.size(), 1);
    // Kept so that the test can go on feeding the stream after the controller has let go of it, an
    // order of events that a real connection cannot be made to repeat exactly.
    auto old = api.askStreams[0];
    // push() reaches the controller before it returns, which is why the id can be read on the next
    // line.
    old->push(chunk("Old text", "", false, "conv-old"));
    QCOMPARE(controller.conversationId(), QStringLiteral("conv-old"));

    controller.newConversation();
    QCOMPARE(api.askCancels, 1);
    controller.ask(QStringLiteral("new question"));
    QCOMPARE(api.askStreams.size(), 2);
    QCOMPARE(api.askRequests[1].first, QString()); // the new question starts afresh
    // The old stream still delivers what was in flight, then ends as cancelled.
    old->push(chunk("LATE", "late tool", true, "conv-old", "late error"));
    old->finish(api::ApiError(api::ApiError::Cancelled, QStringLiteral("Cancelled.")));
    // The late chunk had a value in every field, so whichever one leaked through would show here.
    // A stale id would be the worst of them, as it would attach the next question to the old
    // conversation.
    QVERIFY(controller.conversationId().isEmpty());
    QCOMPARE(controller.messages().size(), size_t(2));
    QVERIFY(answer(controller).text.isEmpty());
    QVERIFY(answer(controller).tools.isEmpty());
    QVERIFY(answer(controller).error.isEmpty());
    // The old stream has ended by now, with an error. If its end were taken for that of the new
    // one, the controller would stop being busy while the new answer is still on its way.
    QVERIFY(controller.busy());

    api.askStreams[1]->push(chunk("New text", "", true, "conv-new"));
    api.askStreams[1]->finish();
    QTRY_VERIFY(!controller.busy());
    QCOMPARE(controller.conversationId(), QStringLiteral("conv-new"));
    QCOMPARE(answer(controller).text, QStringLiteral("New text"));
    settle(); // the allowance read after the answer finishes before the client goes
}

void tst_Assistant::streamFailingHalfWayKeepsTheText()
{
    AskSession session;
    ui::AiPage *page = new ui::AiPage(session.portal.get());
    Window w(page);
    AiController &controller = *page->controller();
    // The page starts loading on its own; waiting for that first keeps its reply from mixing with
    // the allowance read after the answer.
    QTRY_VERIFY(controller.assistant());
    // A question with "interrupt" in it makes the development server break off its answer;
    // allowanceAfterAFailedRefresh uses the same trick.
    wait(controller.ask(QStringLiteral("Please interrupt this answer")));
    const auto &a = answer(controller);
    QCOMPARE(a.text, QStringLiteral("Your network carries 24 channels. Of these, "));
    QCOMPARE(a.error,
             QStringLiteral("The assistant stopped in the middle of its answer. Ask again."));
    // A failed answer counts as done too. If it did not, the bubble would wait for more text that
    // never comes.
    QVERIFY(a.done);
    QVERIFY(controller.canAsk());
    // This is the server's count, read again after the failure: 20 less the broken answer. The
    // controller would not have taken one off by itself, as allowanceAfterAFailedRefresh shows.
    QCOMPARE(controller.questionsLeft(), std::optional<int>(19));

    // Changes are drawn with the next frame; flush() draws them now, so the bubble can be compared
    // without waiting.
    page->flush();
    ui::ChatBubble *bubble = page->bubble(a.id);
    QVERIFY(bubble);
    QCOMPARE(bubble->text(), a.text);
    QCOMPARE(bubble->error(), a.error);
    auto *error = bubble->findChild<CorvaneLabel *>(QStringLiteral("ai-error-")
                                                    + QString::number(a.id));
    QCOMPARE(error->color(), CorvaneTheme::palette().danger);
}

// ---- controller against the in-memory client

void tst_Assistant::chunksApplyInOrder_data()
{
    QTest::addColumn<QList<std::shared_ptr<const care::AskChunk>>>("chunks");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("tools");
    QTest::addColumn<QString>("error");
    // The done flag once all chunks are in but before the stream is closed. The test checks
    // afterwards that closing sets it in any case.
    QTest::addColumn<bool>("doneBeforeEnd");
    using Chunks = QList<std::shared_ptr<const care::AskChunk>>;
    // The shortest possible answer: done arrives with no text, which must leave an empty finished
    // message and not an error.
    QTest::newRow("done without text")
        << Chunks{chunk("", "", true)} << QString() << QStringList() << QString() << true;
    QTest::newRow("hints before text")
        << Chunks{chunk("", "lineup"), chunk("", "activations"), chunk("Hello "), chunk("there")}
        << QStringLiteral("Hello there")
        << QStringList{QStringLiteral("lineup"), QStringLiteral("activations")} << QString()
        << false;
    // An error inside a chunk is noted but does not end the answer: " more" is still added to
    // "Part", giving "Part more", and done stays false until the stream closes.
    QTest::newRow("error chunk, stream goes on")
        << Chunks{chunk("Part"), chunk("", "", false, "", "Could not read the figures."),
                  chunk(" more")}
        << QStringLiteral("Part more") << QStringList()
        << QStringLiteral("Could not read the figures.") << false;
}

void tst_Assistant::chunksApplyInOrder()
{
    QFETCH(QList<std::shared_ptr<const care::AskChunk>>, chunks);
    QFETCH(QString, text);
    QFETCH(QStringList, tools);
    QFETCH(QString, error);
    QFETCH(bool, doneBeforeEnd);
    FakeCareApi api;
    AiController controller(&api);
    QSignalSpy changed(&controller, &AiController::changed);
    controller.ask(QStringLiteral("question"));
    // The question and the empty answer are announced together, with one signal for two messages.
    QCOMPARE(changed.count(), 1);
    auto stream = api.askStreams.at(0);
    for (const auto &c : chunks)
        stream->push(c);
    // The count can be exact because the in-memory stream delivers each chunk during push(). For
    // the row with four chunks it is 1 + 4 = 5. Even a chunk with nothing but a tool hint or an
    // error has to notify, or the page would not draw it.
    QCOMPARE(changed.count(), int(1 + chunks.size())); // one notification per chunk
    QCOMPARE(answer(controller).text, text);
    QCOMPARE(answer(controller).tools, tools);
    QCOMPARE(answer(controller).error, error);
    QCOMPARE(answer(controller).done, doneBeforeEnd);
    // Closing the stream marks the answer as done even when no chunk said so, as in the rows where
    // doneBeforeEnd is false.
    stream->finish();
    QTRY_VERIFY(!controller.busy());
    QVERIFY(answer(controller).done);
    settle(); // the allowance read after the answer finishes before the client goes
}

void tst_Assistant::allowanceAfterAFailedRefresh_data()
{
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("left");
    // With an allowance of 1 and no fresh count to be had, a complete answer is deducted locally,
    // 1 - 1 = 0, and asking stops. A failed answer leaves the 1 standing, so the user can try
    // again.
    QTest::newRow("answered: counted here") << QStringLiteral("How are we doing?") << 0;
    QTest::newRow("failed answer: not counted") << QStringLiteral("interrupt it") << 1;
}

void tst_Assistant::allowanceAfterAFailedRefresh()
{
    QFETCH(QString, question);
    QFETCH(int, left);
    AskSession session(5, 1);
    AiController controller(session.portal->api());
    wait(controller.load());
    QCOMPARE(controller.questionsLeft(), std::optional<int>(1));
    // Set only after load() has succeeded: the controller must already know its allowance of 1,
    // and just the read after the answer is to fail.
    session.server.setFault("GetAssistant", {13, "The assistant is not reachable.", 0});
    wait(controller.ask(question));
    QCOMPARE(controller.questionsLeft(), std::optional<int>(left));
    QCOMPARE(controller.canAsk(), left > 0);
}

void tst_Assistant::allowanceNeverGoesBelowZero()
{
    FakeCareApi api;
    // A negative count from the service is raised to 0, so the page never shows one, and asking is
    // refused just as for a plain 0.
    api.assistant.set_questions_left_today(-1);
    AiController controller(&api);
    wait(controller.load());
    QCOMPARE(controller.questionsLeft(), std::optional<int>(0));
    QVERIFY(!controller.canAsk());
}

void tst_Assistant::ignoredQuestionsChangeNothing()
{
    FakeCareApi api;
    AiController controller(&api);
    // One spy covers all three questions. The final count of 1 therefore belongs to "first" and
    // shows that neither the blank question nor the one asked while busy sent a signal.
    QSignalSpy changed(&controller, &AiController::changed);
    // Even an ignored question has to hand back a finished result, or this wait would never be
    // satisfied.
    wait(controller.ask(QStringLiteral("   ")));
    QVERIFY(api.askStreams.isEmpty());
    controller.ask(QStringLiteral("first"));
    controller.ask(QStringLiteral("while busy"));
    QCOMPARE(api.askStreams.size(), 1);
    QCOMPARE(controller.messages().size(), size_t(2));
    QCOMPARE(changed.count(), 1);
}

void tst_Assistant::loadFailureStillAllowsAsking()
{
    AskSession session;
    // The fault has to be in place before the page exists, because the page loads the assistant
    // without being told to.
    session.server.setFault("GetAssistant", {13, "The assistant is not reachable.", 0});
    ui::AiPage *page = new ui::AiPage(session.portal.get());
    Window w(page);
    AiController &controller = *page->controller();
    auto *banner = w.find<CorvaneBanner>(QStringLiteral("ai-error"));
    QTRY_VERIFY(banner->isVisible());
    QCOMPARE(banner->text(), QStringLiteral("The assistant is not reachable."));
    QVERIFY(!w.find<QWidget>(QStringLiteral("ai-privacy"))->isVisible());
    QVERIFY(!w.find<QWidget>(QStringLiteral("ai-left"))->isVisible());
    QVERIFY(
        w.window.findChildren<CorvaneButton *>(QRegularExpression(QStringLiteral("^ai-starter-")))
            .isEmpty());
    // An unknown allowance is not the same as none left: until the service has named a number, the
    // controller lets questions through and leaves the limit to the server.
    QVERIFY(controller.canAsk());
    wait(controller.ask(QStringLiteral("Still there?")));
    QVERIFY(!answer(controller).text.isEmpty());
    QVERIFY(!controller.questionsLeft()); // the refresh failed too, and no limit is known
}

void tst_Assistant::disposeWhileStreamingChangesNothing()
{
    AskSession session(150);
    auto *page = new ui::AiPage(session.portal.get());
    // A QPointer turns null when its object is destroyed, so it can show after the delete that the
    // page took the controller with it.
    QPointer<AiController> controller = page->controller();
    controller->ask(QStringLiteral("A long answer, please"));
    // The stream must be running when the page goes, otherwise there would be nothing for the
    // server to record as cancelled.
    QTRY_VERIFY(!answer(*controller).text.isEmpty());
    delete page; // disposes of the controller and ends the stream
    QVERIFY(!controller);
    QTRY_COMPARE(session.server.cancelledCount("Ask"), 1);
    settle(); // late replies find nobody
}

// ---- page

void tst_Assistant::startersGroupInOrderOfFirstAppearance()
{
    FakePortal fake;
    fake.api->assistant.set_privacy_notice("Nothing is shared with other networks.");
    // "Homes" comes back after "Line-up", so plain list order and grouped order differ. "Why
    // leave?" is added third but has to appear second, under the first "Homes" heading, without a
    // second heading of its own.
    for (const auto &[group, text] :
         std::vector<std::pair<const char *, const char *>>{{"Homes", "How many homes?"},
                                                            {"Line-up", "Which channels?"},
                                                            {"Homes", "Why leave?"}}) {
        auto *starter = fake.api->assistant.add_starters();
        starter->set_group(group);
        starter->set_text(text);
    }
    ui::AiPage *page = new ui::AiPage(&fake.portal);
    Window w(page);
    QTRY_VERIFY(page->controller()->assistant());
    page->flush();
    // Layouts are worked out in posted events. Without this the new widgets could still sit at
    // their initial positions, and the sort below would compare meaningless coordinates.
    QCoreApplication::sendPostedEvents(); // lay the prompts out
    // Labels in the starters area, top to bottom.
    QStringList texts;
    auto *area = w.find<QScrollArea>(QStringLiteral("ai-starters"));
    QList<QWidget *> shown;
    for (auto *label : area->widget()->findChildren<CorvaneLabel *>())
        shown.append(label);
    for (auto *chip : area->widget()->findChildren<CorvaneChip *>())
        shown.append(chip);
    // findChildren() follows the object tree and not the screen, and labels and chips were
    // collected separately. Their positions are mapped to the one widget that contains them all,
    // since coordinates within different parents cannot be compared. Sorting by y and then x gives
    // reading order.
    std::sort(shown.begin(), shown.end(), [area](QWidget *a, QWidget *b) {
        const QPoint pa = a->mapTo(area->widget(), QPoint());
        const QPoint pb = b->mapTo(area->widget(), QPoint());
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    // The list holds labels and chips and nothing else, so whatever is not a label can be cast to
    // a chip without a check.
    for (QWidget *widget : shown) {
        if (auto *label = qobject_cast<CorvaneLabel *>(widget))
            texts.append(label->text());
        else
            texts.append(static_cast<CorvaneChip *>(widget)->text());
    }
    QCOMPARE(texts, (QStringList{QStringLiteral("Try one of these"), QStringLiteral("Homes"),
                                 QStringLiteral("How many homes?"), QStringLiteral("Why leave?"),
                                 QStringLiteral("Line-up"), QStringLiteral("Which channels?")}));
    QVERIFY(w.find<QWidget>(QStringLiteral("ai-privacy"))->isVisible());
}

void tst_Assistant::sendingEmptiesTheField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byReturn");
    QTest::addColumn<bool>("sent");
    // Spaces alone empty the field but send nothing, whichever way they are submitted. The
    // question rows check that Return and the button lead to the same request.
    QTest::newRow("spaces, Return") << QStringLiteral("   ") << true << false;
    QTest::newRow("spaces, Ask") << QStringLiteral("   ") << false << false;
    QTest::newRow("question, Return") << QStringLiteral(" Why? ") << true << true;
    QTest::newRow("question, Ask") << QStringLiteral("Why?") << false << true;
}

void tst_Assistant::sendingEmptiesTheField()
{
    QFETCH(QString, typed);
    QFETCH(bool, byReturn);
    QFETCH(bool, sent);
    AskSession session;
    ui::AiPage *page = new ui::AiPage(session.portal.get());
    Window w(page);
    QTRY_VERIFY(page->controller()->assistant());
    auto *field = w.find<CorvaneTextField>(QStringLiteral("ai-input"));
    // Typed as key events into the inner line edit, so the text takes the same path as a user's
    // input, Return included.
    QTest::keyClicks(field->lineEdit(), typed);
    if (byReturn)
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    else
        QTest::mouseClick(w.find<CorvaneButton>(QStringLiteral("ai-send")), Qt::LeftButton);
    QCOMPARE(field->text(), QString());
    // A sent question shows at once as two messages, the question and its empty answer; a blank
    // one leaves the conversation empty.
    QCOMPARE(page->controller()->messages().size(), size_t(sent ? 2 : 0));
    if (sent) {
        QTRY_VERIFY(!page->controller()->busy());
        // The field's " Why? " must arrive as "Why?", so both question rows can expect the same
        // text.
        QCOMPARE(session.asks().at(0).question(), "Why?");
    }
}

void tst_Assistant::usedUpAllowanceDisablesAsking()
{
    // An allowance of 0 that has been loaded, in contrast to loadFailureStillAllowsAsking, where
    // no number is known and asking stays possible.
    AskSession session(5, 0);
    ui::AiPage *page = new ui::AiPage(session.portal.get());
    Window w(page);
    QTRY_VERIFY(page->controller()->assistant());
    page->flush();
    QCOMPARE(w.find<CorvaneLabel>(QStringLiteral("ai-left"))->text(),
             QStringLiteral("You have used all of today's questions."));
    QVERIFY(!w.find<CorvaneTextField>(QStringLiteral("ai-input"))->isEnabled());
    QVERIFY(!w.find<CorvaneButton>(QStringLiteral("ai-send"))->isEnabled());
    const auto chips = w.window.findChildren<CorvaneChip *>(
        QRegularExpression(QStringLiteral("^ai-starter-")));
    // Without chips the loop below would pass having checked nothing.
    QVERIFY(!chips.isEmpty());
    for (auto *chip : chips)
        QVERIFY(!chip->isEnabled());
    // The controller itself refuses, whatever asks it.
    QVERIFY(!page->controller()->canAsk());
    // Goes past the disabled widgets straight to the controller. The refusal still has to complete
    // the result, and it must leave no message, no busy state and no request behind.
    wait(page->controller()->ask(chips.first()->text()));
    QVERIFY(page->controller()->messages().empty());
    QVERIFY(!page->controller()->busy());
    QVERIFY(session.asks().empty());
}

void tst_Assistant::bubblesShowHintsTextAndFailure()
{
    AskSession session;
    ui::AiPage *page = new ui::AiPage(session.portal.get());
    Window w(page);
    QTRY_VERIFY(page->controller()->assistant());
    page->flush();
    // Starter groups in the order of their first appearance; a chip sends its prompt.
    QVERIFY(w.find<QScrollArea>(QStringLiteral("ai-starters"))->isVisible());
    // The number in the object name is the starter's index in the service's list, so chip 0 must
    // show the text of starters(0).
    auto *first = w.find<CorvaneChip>(QStringLiteral("ai-starter-0"));
    const QString prompt = QString::fromStdString(
        page->controller()->assistant()->starters(0).text());
    QCOMPARE(first->text(), prompt);
    QTest::mouseClick(first, Qt::LeftButton);
    QCOMPARE(page->controller()->messages().size(), size_t(2));
    // Polled, because the page switches from the prompts to the conversation when it next draws
    // and not during the click.
    QTRY_VERIFY(w.find<QScrollArea>(QStringLiteral("ai-conversation"))->isVisible());
    QVERIFY(w.find<CorvaneButton>(QStringLiteral("ai-new"))->isVisible());
    QVERIFY(w.find<CorvaneButton>(QStringLiteral("ai-send"))->isBusy());
    QTRY_VERIFY(!page->controller()->busy());
    page->flush();
    const auto &a = answer(*page->controller());
    ui::ChatBubble *bubble = page->bubble(a.id);
    // The bubble puts an ellipsis after each tool name, while the message in the controller holds
    // the bare "lineup" and "activations".
    QCOMPARE(bubble->tools(),
             (QStringList{QStringLiteral("lineup…"), QStringLiteral("activations…")}));
    QCOMPARE(bubble->text(), a.text);
    QVERIFY(!bubble->spinning());
    QVERIFY(bubble->error().isEmpty());
    QCOMPARE(page->bubble(page->controller()->messages()[0].id)->text(), prompt);
    // Polled because the controller stops being busy before the allowance has been read again;
    // until then the label can still show the old number.
    QTRY_COMPARE(w.find<CorvaneLabel>(QStringLiteral("ai-left"))->text(),
                 QStringLiteral("Questions left today: 19"));

    // "New conversation" goes back to the prompts.
    QTest::mouseClick(w.find<CorvaneButton>(QStringLiteral("ai-new")), Qt::LeftButton);
    QVERIFY(w.find<QScrollArea>(QStringLiteral("ai-starters"))->isVisible());
    QVERIFY(!w.find<CorvaneButton>(QStringLiteral("ai-new"))->isVisible());
    QVERIFY(!page->bubble(a.id));
}

void tst_Assistant::growingTextKeepsTheSelection()
{
    // The 200 ms between chunks leave time to make a selection before the next text arrives.
    AskSession session(200);
    ui::AiPage *page = new ui::AiPage(session.portal.get());
    Window w(page);
    AiController &controller = *page->controller();
    controller.ask(QStringLiteral("Tell me everything"));
    // More than ten characters are awaited so that the five selected below exist, and flush() then
    // brings them into the label.
    QTRY_VERIFY(answer(controller).text.size() > 10);
    page->flush();
    CorvaneSelectableText *text = page->bubble(answer(controller).id)->textLabel();
    text->setSelection(0, 5);
    const QString selected = text->selectedText();
    // Growth is measured from here, so the text after the wait is certain to contain something
    // that was not there when the selection was made. The label pointer is kept as well: the same
    // widget has to take the longer text.
    const qsizetype before = answer(controller).text.size();
    QTRY_VERIFY(answer(controller).text.size() > before);
    page->flush();
    QCOMPARE(text->text(), answer(controller).text);
    QCOMPARE(text->selectedText(), selected);
    // Ends the stream, which would otherwise still be running when the page and the session are
    // taken down.
    controller.newConversation();
}

void tst_Assistant::copyTakesTheWholeAnswer()
{
    AskSession session;
    ui::AiPage *page = new ui::AiPage(session.portal.get());
    Window w(page);
    wait(page->controller()->ask(QStringLiteral("Copy this")));
    page->flush();
    const auto &a = answer(*page->controller());
    auto *copy = w.find<CorvaneButton>(QStringLiteral("ai-copy-") + QString::number(a.id));
    QVERIFY(copy && copy->isVisible());
    // A question's bubble has a copy button under its own id as well, but it stays hidden.
    QVERIFY(!w.find<CorvaneButton>(QStringLiteral("ai-copy-")
                                   + QString::number(page->controller()->messages()[0].id))
                 ->isVisible());
    QTest::mouseClick(copy, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), a.text);
}

void tst_Assistant::changesReachTheScreenOncePerFrame()
{
    FakePortal fake;
    auto *aiPage = new ui::AiPage(&fake.portal);
    Window w(aiPage, {1000, 400});
    QTRY_VERIFY(aiPage->controller()->assistant());
    aiPage->controller()->ask(QStringLiteral("question"));
    // Read after ask(), whose own change is still waiting to be drawn. The 200 chunks must join
    // that pending frame, so the count may rise by one in total.
    const int flushes = aiPage->flushCount();
    auto stream = fake.api->askStreams.at(0);
    // The loop never returns to the event loop, so no frame can come due in between. Laying out
    // the text for each chunk would show up as a higher flush count right after it.
    for (int i = 0; i < 200; ++i)
        stream->push(chunk("word "));
    QCOMPARE(aiPage->flushCount(), flushes); // nothing laid out yet
    QTRY_VERIFY(aiPage->flushCount() > flushes);
    QCOMPARE(aiPage->flushCount(), flushes + 1);
    const auto &a = answer(*aiPage->controller());
    // "word " has five characters, so the single frame must show all 200 * 5 = 1,000 of them.
    QCOMPARE(aiPage->bubble(a.id)->text().size(), 200 * 5);
    // The conversation follows its end.
    QScrollBar *bar = aiPage->conversation()->verticalScrollBar();
    // The scroll range grows only once the taller content has been laid out, so the bar may reach
    // its end a little after the flush.
    QTRY_COMPARE(bar->value(), bar->maximum());
    stream->finish();
    QTRY_VERIFY(!aiPage->controller()->busy());
    settle(); // the allowance read after the answer finishes before the client goes
}

void tst_Assistant::longAnswerShowsInFinalParts()
{
    FakePortal fake;
    auto *aiPage = new ui::AiPage(&fake.portal);
    Window w(aiPage);
    QTRY_VERIFY(aiPage->controller()->assistant());
    aiPage->controller()->ask(QStringLiteral("question"));
    auto stream = fake.api->askStreams.at(0);
    // Mixes words, sentence ends and line breaks, so there are different places to cut. All pieces
    // have five characters except the 209 times "word. " with six, which makes 7,709 in all. The
    // flush at every hundredth chunk stands in for frames, so parts are closed while the answer is
    // still growing.
    for (int i = 0; i < 1500; ++i) {
        stream->push(chunk(i % 40 == 39 ? "end.\n" : i % 7 == 6 ? "word. " : "word "));
        if (i % 100 == 0)
            aiPage->flush();
    }
    aiPage->flush();
    const auto &a = answer(*aiPage->controller());
    ui::ChatBubble *bubble = aiPage->bubble(a.id);
    QCOMPARE(bubble->text(), a.text); // nothing lost or doubled at the seams
    // Finds the finished parts and the one still growing alike, so the limit of 4,000 characters
    // applies to both.
    const auto parts = bubble->findChildren<CorvaneSelectableText *>();
    QVERIFY(parts.size() > 2);
    for (auto *part : parts)
        QVERIFY(part->text().size() <= 4000);
    stream->finish();
    QTRY_VERIFY(!aiPage->controller()->busy());
    settle(); // the allowance read after the answer finishes before the client goes
}

void tst_Assistant::answerWithoutSpacesShowsInFinalParts_data()
{
    QTest::addColumn<QString>("piece");
    QTest::newRow("Chinese") << QStringLiteral("网络的用户数量在增长");
    QTest::newRow("Japanese") << QStringLiteral("ネットワークの加入者は増えています");
    QTest::newRow("letters") << QStringLiteral("abcdefghij");
    // Each of these takes two UTF-16 units in a QString, so a cut at a fixed length could fall
    // between the two halves.
    QTest::newRow("emoji") << QStringLiteral("😀📺🛰");
    // Each letter is followed by a separate accent. A cut between them would leave the accent at
    // the start of the next part, without its letter.
    QTest::newRow("combining marks") << QStringLiteral("e\u0301a\u0308o\u0303");
}

void tst_Assistant::answerWithoutSpacesShowsInFinalParts()
{
    // Each frame costs the growing part only, whatever the script; a part never ends inside a
    // character as the reader sees it.
    QFETCH(QString, piece);
    FakePortal fake;
    auto *aiPage = new ui::AiPage(&fake.portal);
    Window w(aiPage);
    QTRY_VERIFY(aiPage->controller()->assistant());
    aiPage->controller()->ask(QStringLiteral("question"));
    auto stream = fake.api->askStreams.at(0);
    const QByteArray utf8 = piece.toUtf8();
    // Scales the number of pieces to their length for about 12,000 UTF-16 units per row: 1,200
    // pieces of ten letters, 705 of the 17 Japanese characters, which makes 11,985, or 2,000 of
    // the six units with accents.
    for (int i = 0; i < 12000 / piece.size(); ++i) {
        stream->push(chunk(utf8.constData()));
        if (i % 50 == 0)
            aiPage->flush();
    }
    aiPage->flush();
    const auto &a = answer(*aiPage->controller());
    ui::ChatBubble *bubble = aiPage->bubble(a.id);
    QCOMPARE(bubble->text(), a.text); // nothing lost or doubled at the seams
    const auto parts = bubble->findChildren<CorvaneSelectableText *>();
    // At the limit of 4,000, three full parts could hold 12,000 units, so more than three are
    // expected; the message prints the count when the check fails.
    QVERIFY2(parts.size() > 3, qPrintable(QString::number(parts.size())));
    for (auto *part : parts) {
        const QString text = part->text();
        QVERIFY(text.size() <= 4000);
        // front() and back() need at least one character, and a part may have none.
        if (text.isEmpty())
            continue;
        // A low surrogate at the front or a high one at the back would mean that a character was
        // split between two parts. A mark at the front would mean that an accent lost its letter.
        QVERIFY(!text.front().isLowSurrogate());
        QVERIFY(!text.back().isHighSurrogate());
        QVERIFY(!text.front().isMark());
    }
    stream->finish();
    QTRY_VERIFY(!aiPage->controller()->busy());
    settle(); // the allowance read after the answer finishes before the client goes
}

void tst_Assistant::finalisingAPartKeepsTheSelection_data()
{
    // The growing part holds 1,955 characters with a line break after 1,205: that is where it
    // ends when more arrives.
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("inFinalPart");
    // Ends at 140, well before the break at 1,205, so the selection stays where it is when the
    // part is closed.
    QTest::newRow("before the cut") << 100 << 40 << true;
    // Runs from 1,190 to 1,220 and so lies on both sides of the break. The part that becomes final
    // is expected to keep all 30 selected characters.
    QTest::newRow("across the cut") << 1190 << 30 << true;
    // Lies wholly in the text that moves on. With the cut at 1,205, position 1,500 becomes 295 in
    // the new label, so the selection has to be carried over and shifted.
    QTest::newRow("after the cut") << 1500 << 20 << false;
}

void tst_Assistant::finalisingAPartKeepsTheSelection()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(bool, inFinalPart);
    FakePortal fake;
    auto *aiPage = new ui::AiPage(&fake.portal);
    Window w(aiPage);
    QTRY_VERIFY(aiPage->controller()->assistant());
    aiPage->controller()->ask(QStringLiteral("question"));
    auto stream = fake.api->askStreams.at(0);
    // Builds the text that the table counts on: 240 * 5 + 5 = 1,205 characters up to and including
    // the line break, then 150 * 5 = 750 more, 1,955 together. Changing these loops means changing
    // the positions in the table.
    for (int i = 0; i < 240; ++i)
        stream->push(chunk("word "));
    stream->push(chunk("end.\n"));
    for (int i = 0; i < 150; ++i)
        stream->push(chunk("word "));
    aiPage->flush();
    ui::ChatBubble *bubble = aiPage->bubble(answer(*aiPage->controller()).id);
    // textLabel() returns the part that is growing at the time of the call. The pointer is kept to
    // compare with the one returned after the cut.
    CorvaneSelectableText *growing = bubble->textLabel();
    QCOMPARE(growing->text().size(), 1955);
    growing->setSelection(start, length);
    // Kept as text because the position of the same characters can change when they move to
    // another label.
    const QString selected = growing->selectedText();
    QCOMPARE(selected.size(), length);
    // Another 500 characters bring the answer to 2,455, enough for the next flush to close the
    // growing part.
    for (int i = 0; i < 100; ++i)
        stream->push(chunk("word "));
    aiPage->flush();
    CorvaneSelectableText *next = bubble->textLabel();
    QVERIFY(next != growing); // the part is final now
    QCOMPARE(bubble->text(), answer(*aiPage->controller()).text);
    // The selection must be found whole in the expected part and, by the check after it, not in
    // the other one: it is neither lost, split nor doubled.
    QCOMPARE((inFinalPart ? growing : next)->selectedText(), selected);
    QVERIFY(!(inFinalPart ? next : growing)->hasSelectedText());
    stream->finish();
    QTRY_VERIFY(!aiPage->controller()->busy());
    settle();
}

// Supplies a main() that creates the application object, which widgets and the clipboard need. The
// class with Q_OBJECT is defined in this source file, so its generated moc code has to be included
// at the end, where the class is known.
QTEST_MAIN(tst_Assistant)
#include "tst_assistant.moc"
