#include "core/state/asyncstatus.h"

#include <QCoroTimer>
#include <QtTest>

using namespace tallora;

namespace {
inline const Provider<QString> plainProvider{[](Ref &) { return std::make_shared<QString>("x"); }};
inline const StateProvider<QString> textProvider{QString()};
inline const FutureProvider<int> numberProvider{[](Ref &ref) -> QCoro::Task<int> {
    const QString t = ref.watch(textProvider);
    co_return int(t.size());
}};
inline const Provider<AsyncValue<int>> derivedProvider{
    [](Ref &ref) { return ref.watch(numberProvider).map([](int n) { return n * 2; }); }};
inline const FutureProviderFamily<QString, QString> detailProvider{
    [](Ref &, const QString &id) -> QCoro::Task<QString> { co_return id; }};
inline const ProviderFamily<QString, int> plainFamily{
    [](Ref &, const int &n) { return std::make_shared<QString>(QString::number(n)); }};
} // namespace

class TestProviderContainer : public QObject
{
    Q_OBJECT
private slots:
    void smoke()
    {
        ProviderContainer c;
        auto h = c.watch(derivedProvider);
        AsyncStatus s;
        s.bind(h);
        auto d = c.watch(detailProvider("a"));
        auto p = c.watch(plainFamily(3));
        QCOMPARE(*p.value(), "3");
        c.set(textProvider, QString("abc"));
        QCOMPARE(h.value().value(), 6);
        auto sub = c.listen(textProvider, [](const QString &) {});
        c.invalidateFamily(detailProvider);
        c.invalidate(plainProvider);
        QVERIFY(s.hasData());
    }
};

QTEST_GUILESS_MAIN(TestProviderContainer)
#include "tst_providercontainer.moc"
