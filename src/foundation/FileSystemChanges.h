#pragma once
// Whether this kernel sees every change made to a file system of a kind (statfs f_type), so that
// a watch on its folders tells of every move: false for the kinds other machines or a program
// in user space change behind the kernel's back (NFS, SMB/CIFS, FUSE, 9p, cluster and network
// file systems), true for the local ones.

bool KernelSeesEveryChange(unsigned long FileSystemType);
