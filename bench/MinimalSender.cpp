// The start-up baseline for corvane-cli: a QCoreApplication that sends one broadcast datagram to port
// 6666 from port 6666, as the first thing its event loop does, and ends.
#include <QCoreApplication>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QTimer::singleShot(0, &application, [] {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(6666);
        bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        address.sin_addr.s_addr = htonl(INADDR_BROADCAST);
        sendto(fd, "SCAN", 4, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        close(fd);
        QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}
