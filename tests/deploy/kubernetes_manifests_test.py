#!/usr/bin/python3
"""The manifests in deploy/kubernetes parse, name the image that `make image`
builds, agree with each other and with the server on names and ports, and
trust no one: the secrets are the server's own, the balancer is named, only
the ingress controller's pods get in, the pod is confined, and its memory
limit holds the measured worst case."""
import ipaddress
import pathlib
import re
import sys
import unittest

import yaml

ROOT = pathlib.Path(__file__).resolve().parents[2]
MANIFESTS = ROOT / "deploy" / "kubernetes"

# The most one replica of one worker was measured to hold, in MiB, with the
# release server and the learned text engine (docs/cluster.md, "Sizing"): the
# largest picture taken, 4096x4096 of text-like bars, read to the end.
MEASURED_PEAK_MIB = 565


def mebibytes(quantity):
    """A Kubernetes memory quantity ("768Mi", "1Gi", "800M") in MiB."""
    number, unit = re.fullmatch(r"([0-9.]+)([KMGT]i?)?", str(quantity)).groups()
    factor = {None: 1, "K": 1e3, "M": 1e6, "G": 1e9, "T": 1e12,
              "Ki": 2**10, "Mi": 2**20, "Gi": 2**30, "Ti": 2**40}[unit]
    return float(number) * factor / 2**20


def load_all():
    documents = {}
    for path in sorted(MANIFESTS.glob("*.yaml")):
        for document in yaml.safe_load_all(path.read_text()):
            documents[document["kind"]] = document
    return documents


class KubernetesManifestsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.documents = load_all()
        cls.deployment = cls.documents["Deployment"]
        cls.pod = cls.deployment["spec"]["template"]["spec"]
        cls.container = cls.pod["containers"][0]

    def test_every_kind_is_there_and_nothing_is_left_to_fill_in(self):
        self.assertEqual(set(self.documents),
                         {"Deployment", "Service", "Secret", "HorizontalPodAutoscaler",
                          "NetworkPolicy"})
        for path in MANIFESTS.glob("*.yaml"):
            self.assertNotRegex(path.read_text(), r"@[A-Z_]+@", path.name)

    def test_the_image_is_the_one_make_image_builds(self):
        version = re.search(r"project\(lumiscribe VERSION ([0-9.]+)",
                            (ROOT / "CMakeLists.txt").read_text()).group(1)
        self.assertEqual(self.container["image"], f"localhost/lumiscribe-ocr-server:{version}")
        image_script = (ROOT / "scripts" / "image").read_text()
        self.assertIn("image=localhost/lumiscribe-ocr-server:$version", image_script)

    def test_ports_probes_and_service_agree_with_the_server_arguments(self):
        arguments = self.container["args"]
        listen = arguments[arguments.index("--listen") + 1]
        port = int(listen.rsplit(":", 1)[1])
        named = {p["name"]: p["containerPort"] for p in self.container["ports"]}
        self.assertEqual(named["http"], port)
        self.assertEqual(self.container["readinessProbe"]["httpGet"]["path"], "/healthz")
        self.assertIn(self.container["readinessProbe"]["httpGet"]["port"], ("http", port))
        self.assertIn("tcpSocket", self.container["livenessProbe"])
        service = self.documents["Service"]["spec"]
        self.assertEqual(service["ports"][0]["targetPort"], "http")
        self.assertEqual(service["selector"],
                         self.deployment["spec"]["selector"]["matchLabels"])

    def argument(self, name):
        arguments = self.container["args"]
        self.assertIn(name, arguments)
        return arguments[arguments.index(name) + 1]

    def test_the_key_and_secret_are_copied_from_the_secret_as_the_servers_own(self):
        # The server refuses a file that is not its own or that its group may
        # read, and the secret's files belong to root and are group-readable:
        # the init container copies them, mode 0400, as the pod's user, into
        # the folder the server reads them from.
        mounts = {m["name"]: m for m in self.container["volumeMounts"]}
        volumes = {v["name"]: v for v in self.pod["volumes"]}
        (copy,) = self.pod["initContainers"]
        self.assertEqual(copy["image"], self.container["image"])
        command = copy["command"]
        self.assertEqual(command[:3], ["install", "-m", "0400"])
        copy_mounts = {m["mountPath"]: m for m in copy["volumeMounts"]}
        target = copy_mounts[command[-1].rstrip("/")]
        secret = self.documents["Secret"]
        for option in ("--token-key", "--client-secret-file"):
            with self.subTest(option):
                path = pathlib.PurePosixPath(self.argument(option))
                (mount,) = [m for m in mounts.values() if m["mountPath"] == str(path.parent)]
                self.assertTrue(mount.get("readOnly"))
                self.assertEqual(mount["name"], target["name"])
                self.assertEqual(volumes[mount["name"]]["emptyDir"]["medium"], "Memory")
                (source,) = [pathlib.PurePosixPath(c) for c in command[3:-1]
                             if pathlib.PurePosixPath(c).name == path.name]
                source_mount = copy_mounts[str(source.parent)]
                self.assertTrue(source_mount.get("readOnly"))
                self.assertEqual(volumes[source_mount["name"]]["secret"]["secretName"],
                                 secret["metadata"]["name"])
                self.assertIn(path.name, secret["stringData"])
        # The shape's placeholders are none the server would take: the key
        # is not 64 hexadecimal digits, the client secret is empty (the
        # built-in one must not be the silent default).
        self.assertNotRegex(secret["stringData"]["token-key"], r"^\s*[0-9a-fA-F]{64,}\s*$")
        self.assertEqual(secret["stringData"]["client-secret"].strip(), "")

    def test_the_balancer_is_a_range_and_only_the_ingress_controller_gets_in(self):
        ipaddress.ip_network(self.argument("--balancer"), strict=True)
        port = int(self.argument("--listen").rsplit(":", 1)[1])
        policy = self.documents["NetworkPolicy"]["spec"]
        self.assertEqual(policy["podSelector"]["matchLabels"],
                         self.deployment["spec"]["template"]["metadata"]["labels"])
        self.assertEqual(set(policy["policyTypes"]), {"Ingress", "Egress"})
        self.assertEqual(policy.get("egress", []), [], "the server connects to nothing")
        (rule,) = policy["ingress"]
        self.assertEqual([(p.get("protocol", "TCP"), p["port"]) for p in rule["ports"]],
                         [("TCP", port)])
        # One peer, both selectors in it: pods of that name in that
        # namespace. Two peers, or a missing selector, would admit every pod
        # of the namespace or every namespace's pods of that name.
        (peer,) = rule["from"]
        self.assertEqual(set(peer), {"namespaceSelector", "podSelector"})
        self.assertTrue(peer["namespaceSelector"]["matchLabels"])
        self.assertTrue(peer["podSelector"]["matchLabels"])

    def test_the_pod_is_confined(self):
        self.assertIs(self.pod["automountServiceAccountToken"], False)
        self.assertEqual(self.pod["securityContext"]["seccompProfile"]["type"], "RuntimeDefault")
        self.assertTrue(self.pod["securityContext"]["runAsNonRoot"])
        for container in self.pod["containers"] + self.pod["initContainers"]:
            with self.subTest(container["name"]):
                context = container["securityContext"]
                self.assertIs(context["allowPrivilegeEscalation"], False)
                self.assertIs(context["readOnlyRootFilesystem"], True)
                self.assertEqual(context["capabilities"]["drop"], ["ALL"])
                # A container's own profile would replace the pod's.
                self.assertNotIn("seccompProfile", context)

    def test_memory_holds_the_measured_worst_case_with_room(self):
        # The limit was once below a measured peak: the kernel ends a replica
        # that reaches it, and every recognition in it with the one at fault.
        resources = self.container["resources"]
        request = mebibytes(resources["requests"]["memory"])
        limit = mebibytes(resources["limits"]["memory"])
        self.assertGreaterEqual(request, MEASURED_PEAK_MIB)
        self.assertGreaterEqual(limit, 1.25 * MEASURED_PEAK_MIB)
        self.assertGreaterEqual(limit, request)

    def test_stopping_outlasts_the_pause_and_the_autoscaler_targets_the_deployment(self):
        pause = int(self.container["lifecycle"]["preStop"]["exec"]["command"][-1])
        self.assertGreater(self.pod["terminationGracePeriodSeconds"], pause + 300)
        target = self.documents["HorizontalPodAutoscaler"]["spec"]["scaleTargetRef"]
        self.assertEqual((target["kind"], target["name"]),
                         ("Deployment", self.deployment["metadata"]["name"]))
        self.assertIn("cpu", self.container["resources"]["requests"])
        self.assertIn("memory", self.container["resources"]["requests"])


if __name__ == "__main__":
    sys.exit(unittest.main())
