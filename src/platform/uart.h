// The UARTs of the serial ports COM1 to COM4, register by register.
//
// Real ports are terminals: COM n is the device that the environment
// variable KESTRIX_COMn names, /dev/ttySn-1 when it is not set, opened on
// first use in raw mode (no echo, no byte translated or held back, modem
// lines ignored for reception).  A port whose device does not open as a
// terminal has base address 0.  The registers act on the terminal:
//   divisor latch   speed 115200 / divisor (the nearest speed termios has);
//   line control    data bits, stop bits, parity; bit 6 break (TIOCSBRK);
//   modem control   DTR and RTS (TIOCMBIS and TIOCMBIC);
//   modem status    CTS, DSR, RI and DCD (TIOCMGET);
//   line status     data ready when a byte waits (FIONREAD); the
//                   transmitter empty (THRE and TEMT) unless the last byte
//                   written was dropped (see below);
//   FIFO control    clearing a FIFO drops what the terminal holds (tcflush).
// Modem-line calls that the device refuses (a pseudo-terminal) are ignored:
// its modem status reads 0.  A byte written while the device cannot take it
// is retried for at most one second and then dropped, so nothing hangs; the
// line status then shows the byte still in the transmitter until a later
// byte is taken, so that a writer can give up at once.
#pragma once

#include <termios.h>

inline constexpr int MaxComPort = 4;
inline constexpr int UartRegisterCount = 8;

// Register numbers, offsets from the base address.
inline constexpr int UartData = 0;             // receive / transmit; divisor low byte with DLAB
inline constexpr int UartInterruptEnable = 1;  // divisor high byte with DLAB
inline constexpr int UartFifoControl = 2;      // write; reading gives the interrupt identification
inline constexpr int UartLineControl = 3;
inline constexpr int UartModemControl = 4;
inline constexpr int UartLineStatus = 5;
inline constexpr int UartModemStatus = 6;
inline constexpr int UartScratch = 7;

// Bits.
inline constexpr int LineControlDivisorLatch = 0x80;
inline constexpr int LineControlBreak = 0x40;
inline constexpr int ModemControlDtr = 0x01;
inline constexpr int ModemControlRts = 0x02;
inline constexpr int ModemControlOut2 = 0x08;
inline constexpr int LineStatusDataReady = 0x01;
inline constexpr int LineStatusTransmitterEmpty = 0x20;  // THRE: a byte may be written
inline constexpr int LineStatusIdle = 0x40;              // TEMT: nothing left to send
inline constexpr int ModemStatusDcd = 0x80;

// Base addresses that the BIOS gives the four ports when they exist.
inline constexpr int StandardComBase[MaxComPort] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};

// com: 1 to 4; returns the port's I/O base address, 0 when it does not exist.
int UartBase(int com);

// com: 1 to 4, an existing port; reg: 0 to 7; returns the byte read.
int UartRead(int com, int reg);

// com: 1 to 4, an existing port; reg: 0 to 7; value: byte.
void UartWrite(int com, int reg, int value);

// com: 1 to 4, an existing port.  Drops what the port has received and not
// yet read.  A UART holds a byte (16 with its FIFO), so that a reader finds
// fresh data; the terminal keeps up to 4 KB, which a reader that wants the
// newest data drops first (tcflush).
void UartDiscardInput(int com);

// lineControl: a line control register value; returns its character
// format as termios c_cflag bits (CSIZE, CSTOPB, PARENB, PARODD, CMSPAR).
tcflag_t LineControlFlags(int lineControl);

// Closes the real devices; the next use opens them again from the
// environment variables as they are then (for tests).
void ResetSerialPorts();

// A replacement for the real ports (all four functions required).
struct UartProvider {
  int (*base)(int com);
  int (*read)(int com, int reg);
  void (*write)(int com, int reg, int value);
  void (*discardInput)(int com);
};

// Routes the four functions above to `provider`; nullptr gives the real
// ports back.
void SetUartProvider(const UartProvider* provider);
