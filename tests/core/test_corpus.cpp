#include <QtTest>
class TestCorpus : public QObject { Q_OBJECT private slots: void placeholder() {} };
QTEST_GUILESS_MAIN(TestCorpus)
#include "test_corpus.moc"
