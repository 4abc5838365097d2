// The current-place bar against a fake geocoding service reached through the configured proxy:
// the bar names the map centre as the zoom allows, follows the centre cell by cell and keeps
// the region last recognised.
#include <QtTest>

#include <QUrl>
#include <QUrlQuery>

#include "gui/places/current_place_bar.h"
#include "services/web_service_client.h"
#include "services/web_services.h"
#include "support/background_jobs.h"
#include "support/fake_tile_proxy.h"
#include "support/map_page_fixture.h"

using namespace korvane;
using korvane::testing::settleBackgroundJobs;
using testutil::FakeAnswer;
using testutil::FakeRequest;

class CurrentPlaceBarTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // A view without its page: the page would report centres of its own meanwhile.
        const UserSources sources = EngineContext::readUserSources({});
        m_view = std::make_unique<MapView>(m_settings, sources.templates, sources.hosts, m_dir.path());
        m_view->resize(800, 600);
        m_view->show();
        Settings& settings = m_settings;
        settings.setText("ProxyType", "2");
        settings.setText("ProxyHost", "127.0.0.1");
        settings.setText("ProxyPort", QString::number(m_proxy.port()));
        settings.setText("ShowCurrentLocationBar", "true");
        settings.setText("LastNodeText", QStringLiteral("上海市"));
        m_proxy.setPlan([](const FakeRequest& r) {
            if (r.target.find("/maps/api/geocode/json") == std::string::npos) {
                return FakeAnswer::error(500, "down");
            }
            FakeAnswer answer;
            answer.contentType = "application/json";
            answer.body = R"({"status":"OK","results":[{"address_components":[
                {"long_name":"海淀区","types":["sublocality","political"]},
                {"long_name":"北京市","types":["administrative_area_level_2","political"]},
                {"long_name":"北京市","types":["administrative_area_level_1","political"]},
                {"long_name":"中国","types":["country","political"]}]}]})";
            return answer;
        });
        ResponseCache::clear();
        m_bar = std::make_unique<CurrentPlaceBar>(settings, *m_view, ServiceHosts());
    }

    void theBarNamesTheCentreAndFollowsItCellByCell() {
        QSignalSpy found(m_bar.get(), &CurrentPlaceBar::placeFound);
        emit m_view->host()->mapZoomChanged(12);
        emit m_view->host()->mapCenterChanged(39.904, 116.404);
        QTRY_COMPARE_WITH_TIMEOUT(requestsFor("39.90,116.40"), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_bar->text(), QStringLiteral("中国>北京市>北京市>海淀区"), 10000);
        found.clear();
        QVERIFY(m_bar->isVisible());
        QCOMPARE(m_settings.text("LastNodeText"), QStringLiteral("海淀区"));
        QTRY_VERIFY(!m_bar->lookupPending());
        found.clear();

        // Within the same cell of 0.01°: no new lookup is due.
        emit m_view->host()->mapCenterChanged(39.899, 116.396);
        QVERIFY(!m_bar->lookupPending());
        QVERIFY(settleBackgroundJobs());
        QCOMPARE(found.count(), 0);
        QCOMPARE(requestsFor("39.90,116.40"), 1);

        // Another cell, at zoom 6: a lookup, shown down to the province.
        emit m_view->host()->mapZoomChanged(6);
        emit m_view->host()->mapCenterChanged(39.95, 116.45);
        QTRY_COMPARE_WITH_TIMEOUT(requestsFor("39.95,116.45"), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_bar->text(), QStringLiteral("中国>北京市"), 10000);
    }

    void switchedOffTheBarHidesAndLooksNothingUp() {
        const int before = m_proxy.requestCount();
        m_bar->setEnabledByUser(false);
        QVERIFY(!m_bar->isVisible());
        emit m_view->host()->mapCenterChanged(30.5, 110.5);
        // Another cell: the bar decides once the lookup is due, and asks nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!m_bar->lookupPending(), 10000);
        QVERIFY(settleBackgroundJobs());
        QVERIFY(!m_bar->isVisible());
        QCOMPARE(m_proxy.requestCount(), before);
    }

    void cleanupTestCase() { m_bar.reset(); }

private:
    int requestsFor(const QString& latlng) const {
        int count = 0;
        for (const FakeRequest& r : m_proxy.requests()) {
            const QUrlQuery query(QUrl(QString::fromStdString(r.target)));
            count += query.queryItemValue("latlng") == latlng ? 1 : 0;
        }
        return count;
    }

    QTemporaryDir m_dir;
    Settings m_settings{QString(), makeMemorySecretStore()};
    std::unique_ptr<MapView> m_view;
    testutil::FakeTileProxy m_proxy;
    std::unique_ptr<CurrentPlaceBar> m_bar;
};

QTEST_MAIN(CurrentPlaceBarTest)
#include "test_current_place_bar.moc"
